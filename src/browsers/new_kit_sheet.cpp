/*
 * Builds the "New Kit" dialog and carries out its choice. The constructor fills the "Based On"
 * menu from basedOnOptions and keeps each kit's slot as the item's data, with no data for the
 * blank kit. On Create, create reads the choice back through templateSlot, asks the library for a
 * copy or a blank kit, and reports the new slot before the dialog closes. The menu is filled once,
 * so it shows the kits as they were when the dialog was made.
 */
#include "browsers/new_kit_sheet.h"

#include "app/type_scale.h"
#include "browsers/kit_row.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace padwright {

// The blank entry comes first even when there are no kits; setTemplateSlot relies on it being item
// 0.
std::vector<NewKitSheet::Option> NewKitSheet::basedOnOptions(std::span<const Kit> kits) {
    std::vector<Option> options;
    options.reserve(kits.size() + 1);
    options.push_back({QStringLiteral("Blank Kit"), std::nullopt});
    for (const Kit& kit : kits)
        options.push_back(
            {KitRow::numberText(kit.slot) + QStringLiteral(" \u2013 ") + KitRow::nameText(kit.name()),
             kit.slot});
    return options;
}

NewKitSheet::NewKitSheet(RolandLibrary& library, std::function<void(std::int64_t)> onCreated, QWidget* parent)
    : QDialog(parent), library_(library), onCreated_(std::move(onCreated)), basedOn_(new QComboBox(this)),
      createButton_(new QPushButton(QStringLiteral("Create"), this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("newKitSheet"));
    setWindowTitle(QStringLiteral("New Kit"));
    setFixedWidth(360);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("New Kit"), this);
    title->setFont(TypeScale::font(TextStyle::headline));
    column->addWidget(title);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    auto* label = new QLabel(QStringLiteral("Based On"), this);
    label->setBuddy(basedOn_);
    basedOn_->setObjectName(QStringLiteral("basedOn"));
    basedOn_->setAccessibleName(QStringLiteral("Based On"));
    for (const Option& option : basedOnOptions(library_.kits()))
        basedOn_->addItem(option.label, option.templateSlot
                                            ? QVariant(static_cast<qlonglong>(*option.templateSlot))
                                            : QVariant());
    pickerRow->addWidget(label);
    pickerRow->addWidget(basedOn_, 1);
    column->addLayout(pickerRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_->setAutoDefault(false);
    createButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(createButton_);
    column->addLayout(buttons);

    connect(cancelButton_, &QPushButton::clicked, this, &NewKitSheet::cancel);
    connect(createButton_, &QPushButton::clicked, this, &NewKitSheet::create);
}

// An item without data gives an invalid QVariant, which means a blank kit. Slot 0 is a valid
// QVariant and stays distinct from it.
std::optional<std::int64_t> NewKitSheet::templateSlot() const {
    QVariant value = basedOn_->currentData();
    if (!value.isValid())
        return std::nullopt;
    return value.toLongLong();
}

void NewKitSheet::setTemplateSlot(std::optional<std::int64_t> slot) {
    // findData gives -1 for a slot that is not in the menu; the max below turns that into 0, the
    // blank kit.
    int at = slot ? basedOn_->findData(static_cast<qlonglong>(*slot)) : 0;
    basedOn_->setCurrentIndex(std::max(at, 0));
}

void NewKitSheet::create() {
    auto chosen = templateSlot();
    auto created = chosen ? library_.duplicateKit(*chosen, false) : library_.createBlankKit();
    // The library may return no slot. The callback is then skipped, but the sheet is still
    // accepted.
    if (created && onCreated_)
        onCreated_(*created);
    accept();
}

void NewKitSheet::cancel() {
    reject();
}

} // namespace padwright
