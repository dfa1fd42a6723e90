/*
 * Builds a collapsible group that stacks two effect-unit views with a line between them and keeps
 * both on one kit slot. A library change that concerns the slot refreshes both units, and a move
 * to another slot is handed on to both, so neither can show a different kit from the other.
 */
#include "kit_editor/kit_effects_view.h"

#include "app/type_scale.h"
#include "kit_editor/disclosure_group.h"
#include "kit_editor/fx_unit_view.h"
#include "kit_editor/kit_changes.h"

#include <QFrame>
#include <QVBoxLayout>

namespace padwright {

KitEffectsView::KitEffectsView(RolandLibrary& library, std::int64_t kitSlot, QWidget* parent)
    : QWidget(parent), library_(library), kitSlot_(kitSlot) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    group_ = new DisclosureGroup(QStringLiteral("Effects"), this);
    // The headline font for the whole group: texts that set none of their own use it.
    group_->setFont(TypeScale::font(TextStyle::headline));
    outer->addWidget(group_);

    auto* stack = new QVBoxLayout(group_->content());
    stack->setContentsMargins(0, 8, 0, 0);
    stack->setSpacing(16);
    unit1_ = new FXUnitView(library_, kitSlot_, 1, group_->content());
    stack->addWidget(unit1_);
    auto* divider = new QFrame(group_->content());
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    stack->addWidget(divider);
    unit2_ = new FXUnitView(library_, kitSlot_, 2, group_->content());
    stack->addWidget(unit2_);

    // The callback reads kitSlot_ when a change arrives, so after setKitSlot it follows the new
    // kit without subscribing again.
    subscription_ = library_.subscribe([this](const Change& change) {
        if (concernsKit(change, kitSlot_)) {
            unit1_->refresh();
            unit2_->refresh();
        }
    });
}

// The unit views and the subscription stay in place; the same slot again returns before touching
// them.
void KitEffectsView::setKitSlot(std::int64_t kitSlot) {
    if (kitSlot == kitSlot_)
        return;
    kitSlot_ = kitSlot;
    unit1_->setKitSlot(kitSlot_);
    unit2_->setKitSlot(kitSlot_);
}

} // namespace padwright
