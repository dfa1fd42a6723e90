/*
 * Turns coded options into combo box entries and keeps shown values apart from user choices.
 * Entries and selection are set with signals blocked, while a user's pick is translated from its
 * position back to a code and emitted. The raw picker rebuilds its entry list for each value
 * before selecting it, so a code outside its table can still be shown.
 */
#include "kit_editor/option_picker.h"

#include "app/palette.h"
#include "app/type_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

namespace padwright {

std::optional<int> selectedEntry(const PickerOptions& options, std::int64_t value) {
    auto found = std::find_if(options.begin(), options.end(),
                              [value](const PickerOption& option) { return option.code == value; });
    if (found == options.end())
        return std::nullopt;
    return static_cast<int>(found - options.begin());
}

// With codes 0 and 1, value 7 appends an entry "(7)" that stores 7, while value 1 returns the
// options unchanged.
PickerOptions rawEnumEntries(const PickerOptions& options, std::int64_t value) {
    PickerOptions entries = options;
    if (!selectedEntry(options, value))
        entries.push_back({value, QStringLiteral("(%1)").arg(value)});
    return entries;
}

OptionPicker::OptionPicker(const QString& title, QWidget* parent) : QComboBox(parent) {
    setAccessibleName(title);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Qt emits activated only for user interaction, not for setCurrentIndex. The position indexes
    // entries_ directly because setEntries adds one item per entry in the same order.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(entries_.size()))
            emit chosen(entries_[static_cast<std::size_t>(index)].code);
    });
}

void OptionPicker::setEntries(const PickerOptions& entries) {
    if (entries == entries_)
        return;
    const QSignalBlocker block(this);
    entries_ = entries;
    clear();
    for (const PickerOption& entry : entries_)
        addItem(entry.label);
    // Qt makes the first item added to an empty combo box current; this clears it, so nothing is
    // selected until select is called.
    setCurrentIndex(-1);
}

void OptionPicker::select(std::optional<int> entry) {
    const int index = entry.value_or(-1);
    if (index == currentIndex())
        return;
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

QFont plainFont(TextStyle style) {
    QFont font = TypeScale::font(style);
    // Set explicitly, so that a bold font of an enclosing group does not reach the text.
    font.setWeight(QFont::Normal);
    return font;
}

QLabel* makeCaptionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(plainFont(TextStyle::caption));
    Palette::setSecondaryText(*label);
    return label;
}

RawEnumPicker::RawEnumPicker(const QString& title, PickerOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), title_(makeCaptionLabel(title, this)),
      picker_(new OptionPicker(title, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title_);
    layout->addStretch(1);
    layout->addWidget(picker_);
    connect(picker_, &OptionPicker::chosen, this, &RawEnumPicker::chosen);
    // An empty table starts with the code 0, shown as "(0)".
    setValue(options_.empty() ? 0 : options_.front().code);
}

void RawEnumPicker::setValue(std::int64_t value) {
    // Entries come first because the picker looks the code up in them. The list starts from
    // options_ each time, so an extra entry for an earlier code disappears once another value is
    // set.
    picker_->setEntries(rawEnumEntries(options_, value));
    picker_->setValue(value);
}

QString RawEnumPicker::title() const { return title_->text(); }

} // namespace padwright
