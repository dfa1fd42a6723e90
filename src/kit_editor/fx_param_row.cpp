/*
 * Builds one parameter row as either a slider with a value label or an option menu, chosen once in
 * the constructor from the kind. User input goes straight to the onChange_ callback and leaves
 * value_ and the label as they are. They follow when setValue() is called with the stored value,
 * which also moves the slider or menu without reporting a slider change back.
 */
#include "kit_editor/fx_param_row.h"

#include "app/palette.h"
#include "app/type_scale.h"
#include "kit_editor/option_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <limits>

namespace padwright {

namespace {

// The catalogue's ranges are small; a stored value is shown beside a slider of int positions.
int sliderInt(std::int64_t value) {
    // Clamps before narrowing, so a 64-bit value beyond the int range becomes the nearest int
    // limit and does not wrap round.
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

QString fxValueText(std::int64_t value, const std::string& unit) {
    QString text = QString::number(value);
    if (!unit.empty())
        text += QLatin1Char(' ') + QString::fromStdString(unit);
    return text;
}

// The inner max runs first, so with 0 and 127 as bounds, 200 gives 127 and -5 gives 0.
std::int64_t fxSliderPosition(std::int64_t value, std::int64_t lower, std::int64_t upper) {
    return std::min(std::max(value, lower), upper);
}

// With 4 options, 7 selects entry 3 and -2 selects entry 0. An empty list has a last of -1, which
// is then the result.
int fxOptionSelection(std::int64_t value, std::size_t count) {
    const auto last = static_cast<std::int64_t>(count) - 1;
    return static_cast<int>(std::min(std::max<std::int64_t>(value, 0), last));
}

FXParamRow::FXParamRow(QString name, FXParamDef::Kind kind, std::int64_t value, OnChange onChange,
                       QWidget* parent)
    : QWidget(parent), name_(std::move(name)), kind_(std::move(kind)), value_(value),
      onChange_(std::move(onChange)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* caption = makeCaptionLabel(name_, this);
    caption->setFixedWidth(110);
    layout->addWidget(caption);

    // Reads the member kind_, since the parameter was moved from in the initializer list.
    if (const auto* range = std::get_if<FXParamDef::Range>(&kind_)) {
        buildSlider(range->lower, range->upper, 60);
    } else if (const auto* raw = std::get_if<FXParamDef::Raw>(&kind_)) {
        buildSlider(raw->lower, raw->upper, 40);
        QLabel* rawCaption = makeCaptionLabel(QString::fromStdString(raw->caption), this);
        rawCaption->setFont(plainFont(TextStyle::caption2));
        rawCaption->setToolTip(
            QStringLiteral("The exact scale isn't documented by Roland — showing the raw value"));
        layout->addWidget(rawCaption);
    } else {
        const auto& options = std::get<FXParamDef::Options>(kind_);
        picker_ = new OptionPicker(name_, this);
        PickerOptions entries;
        for (std::size_t i = 0; i < options.labels.size(); ++i)
            entries.push_back({static_cast<std::int64_t>(i), QString::fromStdString(options.labels[i])});
        picker_->setEntries(entries);
        connect(picker_, &OptionPicker::chosen, this, [this](qint64 index) { onChange_(index); });
        layout->addWidget(picker_);
        layout->addStretch(1);
    }
    // Runs last because it needs the picker or the slider and label built above.
    setValue(value_);
}

void FXParamRow::buildSlider(std::int64_t lower, std::int64_t upper, int textWidth) {
    // Relies on the constructor having installed the QHBoxLayout already; the cast does not check
    // it.
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setAccessibleName(name_);
    // Set before valueChanged is connected: a range that excludes the slider's initial 0 moves the
    // position, and that move must not be written as a user's change.
    slider_->setRange(sliderInt(lower), sliderInt(upper));
    slider_->setMinimumWidth(120);
    // Every new position is written at once, while dragging too; keys and the wheel alike.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) { onChange_(position); });
    layout->addWidget(slider_, 1);
    valueLabel_ = new QLabel(this);
    QFont valueFont = TypeScale::monospaced(TextStyle::caption);
    valueFont.setWeight(QFont::Normal);
    valueLabel_->setFont(valueFont);
    valueLabel_->setFixedWidth(textWidth);
    valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(valueLabel_);
}

void FXParamRow::setValue(std::int64_t value) {
    value_ = value;
    // An options row has neither slider nor label, so it has to leave before the code below uses
    // them.
    if (picker_) {
        picker_->select(fxOptionSelection(value, picker_->entries().size()));
        return;
    }
    const std::string* unit = nullptr;
    if (const auto* range = std::get_if<FXParamDef::Range>(&kind_))
        unit = &range->unit;
    // The label shows the stored value unclamped, even where the slider can only stand at its
    // nearest end.
    valueLabel_->setText(unit ? fxValueText(value, *unit) : QString::number(value));
    // Without the blocker, showing a stored value would call onChange_ and write the position,
    // possibly a clamped one, back.
    const QSignalBlocker block(slider_);
    slider_->setValue(sliderInt(fxSliderPosition(value, slider_->minimum(), slider_->maximum())));
}

} // namespace padwright
