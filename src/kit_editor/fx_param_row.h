#pragma once

#include "format/fx_catalog.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QSlider;

namespace padwright {

class OptionPicker;

// ---- the row's texts and positions ----

// The value text of a range: the value as stored, then a space and the unit when it has one
// ("1300 ms", "-15 dB", "50 %", "64").
QString fxValueText(std::int64_t value, const std::string& unit);
// The slider position of a stored value: clamped into lower … upper.
std::int64_t fxSliderPosition(std::int64_t value, std::int64_t lower, std::int64_t upper);
// The selected entry of an option list: the value clamped into 0 … count − 1.
int fxOptionSelection(std::int64_t value, std::size_t count);

// One parameter of an effect unit: its name and, by its kind, a slider with the value (and the
// unit or the raw range's caption) or a menu of its options. Every change the user makes is
// passed on at once.
class FXParamRow final : public QWidget {
    Q_OBJECT

public:
    using OnChange = std::function<void(std::int64_t)>;

    FXParamRow(QString name, FXParamDef::Kind kind, std::int64_t value, OnChange onChange,
               QWidget* parent = nullptr);

    // Shows the stored value (as read from the kit again).
    void setValue(std::int64_t value);
    std::int64_t value() const noexcept { return value_; }

    const QString& name() const noexcept { return name_; }
    const FXParamDef::Kind& kind() const noexcept { return kind_; }
    // The slider of a range or raw parameter; null for options.
    QSlider* slider() const noexcept { return slider_; }
    // The menu of an options parameter; null otherwise.
    OptionPicker* picker() const noexcept { return picker_; }
    QLabel* valueLabel() const noexcept { return valueLabel_; }

private:
    void buildSlider(std::int64_t lower, std::int64_t upper, int textWidth);

    QString name_;
    FXParamDef::Kind kind_;
    std::int64_t value_;
    OnChange onChange_;
    QSlider* slider_ = nullptr;
    OptionPicker* picker_ = nullptr;
    QLabel* valueLabel_ = nullptr;
};

} // namespace padwright
