#pragma once

#include "app/type_scale.h"

#include <QComboBox>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;

namespace padwright {

// One entry of a menu picker: the code it stores and the label it shows.
struct PickerOption {
    std::int64_t code = 0;
    QString label;

    friend bool operator==(const PickerOption&, const PickerOption&) = default;
};
using PickerOptions = std::vector<PickerOption>;

// The position of the first entry whose code is value; none when no entry names it.
std::optional<int> selectedEntry(const PickerOptions& options, std::int64_t value);

// The entries of a picker over a fixed table that keeps a stored code no option names visible
// and selected: the options, followed by "(value)" when no option has that code.
PickerOptions rawEnumEntries(const PickerOptions& options, std::int64_t value);

// A menu picker over coded entries. It shows its value and reports only the user's choices
// (`chosen`), also of the entry already selected; showing a value never writes it.
class OptionPicker final : public QComboBox {
    Q_OBJECT

public:
    // title is the picker's accessible name (its label is not shown).
    explicit OptionPicker(const QString& title, QWidget* parent = nullptr);

    // Replaces the entries when they differ from the present ones.
    void setEntries(const PickerOptions& entries);
    const PickerOptions& entries() const noexcept { return entries_; }
    // Selects the entry at the position, or none.
    void select(std::optional<int> entry);
    // Selects the entry with the code, or none when no entry has it.
    void setValue(std::int64_t value) { select(selectedEntry(entries_, value)); }

signals:
    void chosen(qint64 code);

private:
    PickerOptions entries_;
};

// A caption, a flexible space and a menu picker over a fixed table of codes. A stored code that
// no option names gets one more entry, "(code)", so it stays visible and selected until the
// user chooses another entry.
class RawEnumPicker final : public QWidget {
    Q_OBJECT

public:
    RawEnumPicker(const QString& title, PickerOptions options, QWidget* parent = nullptr);

    // Shows the stored code.
    void setValue(std::int64_t value);

    QString title() const;
    OptionPicker* picker() const noexcept { return picker_; }

signals:
    // The user chose the entry with the code.
    void chosen(qint64 code);

private:
    PickerOptions options_;
    QLabel* title_ = nullptr;
    OptionPicker* picker_ = nullptr;
};

// The text style's font in the regular weight, whatever the enclosing widget's weight.
QFont plainFont(TextStyle style);

// A label in the caption font and the secondary style, as beside the inspector's pickers.
QLabel* makeCaptionLabel(const QString& text, QWidget* parent);

} // namespace padwright
