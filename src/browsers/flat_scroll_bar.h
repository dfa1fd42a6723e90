#pragma once

class QScrollBar;

namespace padwright {

// Draws the scroll bar flat: its track and its handle in solid colours, arrows as the style draws
// them. The style's shaded track is filled span by span, on several threads for a tall bar, which
// costs a long list more on every scroll and every change of its length than its rows do.
void useFlatScrollBar(QScrollBar& bar);

} // namespace padwright
