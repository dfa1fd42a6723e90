/*
 * Shows one effect unit and sends the user's changes to the library. The free functions turn a
 * kit, which may be null, into what the widgets need; refresh() applies those results and is the
 * one path by which stored values reach the screen. It rebuilds the parameter rows when the
 * catalogue entry to show differs from shownType_, and otherwise updates them in place. The view
 * does not subscribe to the library, so its owner has to call refresh() after a change.
 */
#include "kit_editor/fx_unit_view.h"

#include "app/palette.h"
#include "app/type_scale.h"
#include "kit_editor/fx_param_row.h"
#include "kit_editor/option_picker.h"
#include "kit_editor/switch_toggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace padwright {

namespace {

// The kit model addresses units 1 and 2; any other unit number means unit 2.
int modelUnit(int unit) { return unit == 1 ? 1 : 2; }

} // namespace

bool fxIsOn(const Kit* kit, int unit) { return kit && kit->fxSwitch(modelUnit(unit)); }

std::int64_t fxTypeIndex(const Kit* kit, int unit) { return kit ? kit->fxType(modelUnit(unit)) : 0; }

// The result refers to an entry of the catalogue itself, not a copy, so its address can serve as
// the identity of a type.
const FXTypeDef& fxCurrentType(std::int64_t typeIndex) {
    const auto& catalog = FXTypeDef::catalog();
    if (typeIndex < 0 || typeIndex >= static_cast<std::int64_t>(catalog.size()))
        return catalog.front();
    return catalog[static_cast<std::size_t>(typeIndex)];
}

// Unlike fxCurrentType(), an unknown number is not replaced by the first entry, so the menu does
// not claim a type the kit does not hold.
std::optional<int> fxTypeSelection(std::int64_t typeIndex) {
    if (typeIndex < 0 || typeIndex >= static_cast<std::int64_t>(FXTypeDef::catalog().size()))
        return std::nullopt;
    return static_cast<int>(typeIndex);
}

std::int64_t fxParamValue(const Kit* kit, int unit, int index) {
    return kit ? kit->fxParam(modelUnit(unit), index) : 0;
}

// Tests the switch first, so a missing kit or a unit that is off yields 0 before any type is
// looked up.
std::size_t fxVisibleParamCount(const Kit* kit, int unit) {
    if (!fxIsOn(kit, unit))
        return 0;
    return fxCurrentType(fxTypeIndex(kit, unit)).params.size();
}

FXUnitView::FXUnitView(RolandLibrary& library, std::int64_t kitSlot, int unit, QWidget* parent)
    : QWidget(parent), library_(library), kitSlot_(kitSlot), unit_(unit) {
    const QString name = QStringLiteral("FX%1").arg(unit_);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* header = new QHBoxLayout;
    switch_ = new SwitchToggle(name + QStringLiteral(" On"), this);
    connect(switch_, &SwitchToggle::clicked, this,
            [this](bool on) { library_.setKitFxSwitch(kitSlot_, unit_, on); });
    header->addWidget(switch_);
    title_ = new QLabel(name, this);
    QFont titleFont = TypeScale::font(TextStyle::subheadline);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    header->addWidget(title_);
    type_ = new OptionPicker(QStringLiteral("Effect Type"), this);
    PickerOptions types;
    const auto& catalog = FXTypeDef::catalog();
    for (std::size_t i = 0; i < catalog.size(); ++i)
        types.push_back({static_cast<std::int64_t>(i), QString::fromStdString(catalog[i].name)});
    type_->setEntries(types);
    connect(type_, &OptionPicker::chosen, this,
            [this](qint64 type) { library_.setKitFxType(kitSlot_, unit_, type); });
    header->addWidget(type_);
    header->addStretch(1);
    stack->addLayout(header);

    rowsBox_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(4, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    // Starts hidden because the first refresh() skips rebuildRows() when there is no type to show,
    // and visibility is set there.
    rowsBox_->setVisible(false);
    stack->addWidget(rowsBox_);
    refresh();
}

// The callbacks read kitSlot_ when they run, so rows kept for a kit with the same effect type
// write to the new slot.
void FXUnitView::setKitSlot(std::int64_t kitSlot) {
    kitSlot_ = kitSlot;
    refresh();
}

void FXUnitView::refresh() {
    const Kit* kit = library_.findKit(kitSlot_);
    const bool on = fxIsOn(kit, unit_);
    const std::int64_t typeIndex = fxTypeIndex(kit, unit_);
    {
        // Showing the stored state must not look like a click and write it back.
        const QSignalBlocker block(switch_);
        switch_->setChecked(on);
    }
    switch_->update();
    if (on)
        Palette::setTextColor(*title_, Palette::red());
    else
        Palette::setSecondaryText(*title_);
    type_->select(fxTypeSelection(typeIndex));
    type_->setEnabled(on);

    // Null stands for no rows at all: the unit is off, the kit is missing or the type has no
    // parameters.
    const FXTypeDef* type = fxVisibleParamCount(kit, unit_) > 0 ? &fxCurrentType(typeIndex) : nullptr;
    // Compares catalogue addresses. Keeping the rows while the type stays the same lets a slider
    // survive a refresh in the middle of its drag.
    if (type != shownType_)
        rebuildRows(type);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->setValue(fxParamValue(kit, unit_, static_cast<int>(i)));
}

void FXUnitView::rebuildRows(const FXTypeDef* type) {
    // Later, not now: the change that asks for new rows may come from one of the old ones.
    for (FXParamRow* row : rows_) {
        // Deletion waits for the event loop, so the old row is hidden and taken out of the layout
        // now; it would otherwise stay visible among the new ones.
        row->hide();
        rowsLayout_->removeWidget(row);
        row->deleteLater();
    }
    // Emptied at once, so that refresh() does not reach rows that are waiting for deletion.
    rows_.clear();
    shownType_ = type;
    rowsBox_->setVisible(type != nullptr);
    if (!type)
        return;
    const Kit* kit = library_.findKit(kitSlot_);
    for (std::size_t i = 0; i < type->params.size(); ++i) {
        const FXParamDef& param = type->params[i];
        // Each callback captures its own copy of the index, the parameter's position in the type,
        // which is also the number the kit stores it under.
        const int index = static_cast<int>(i);
        auto* row = new FXParamRow(
            QString::fromStdString(param.name), param.kind, fxParamValue(kit, unit_, index),
            [this, index](std::int64_t value) { library_.setKitFxParam(kitSlot_, unit_, index, value); },
            rowsBox_);
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
}

} // namespace padwright
