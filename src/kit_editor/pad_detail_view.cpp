#include "kit_editor/pad_detail_view.h"

namespace padwright {

// Stand-in until the pad inspector is built.
PadDetailView::PadDetailView(RolandLibrary& library, SamplePlayer& player, std::int64_t kitSlot,
                             std::int64_t padIndex, QWidget* parent)
    : QWidget(parent), library_(library), player_(player), kitSlot_(kitSlot), padIndex_(padIndex) {}

void PadDetailView::setPad(std::int64_t kitSlot, std::int64_t padIndex) {
    kitSlot_ = kitSlot;
    padIndex_ = padIndex;
}

} // namespace padwright
