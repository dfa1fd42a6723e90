#include "kit_editor/kit_effects_view.h"

namespace padwright {

// Stand-in until the kit effects panel is built.
KitEffectsView::KitEffectsView(RolandLibrary& library, std::int64_t kitSlot, QWidget* parent)
    : QWidget(parent), library_(library), kitSlot_(kitSlot) {}

void KitEffectsView::setKitSlot(std::int64_t kitSlot) { kitSlot_ = kitSlot; }

} // namespace padwright
