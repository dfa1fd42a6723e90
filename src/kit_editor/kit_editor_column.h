#pragma once

#include "library/roland_library.h"

#include <cstdint>

class QWidget;

namespace padwright {

class SamplePlayer;

// The main window's second column: the editor of the kit in `slot`.
QWidget* makeKitEditorColumn(RolandLibrary& library, SamplePlayer& player, std::int64_t slot,
                             QWidget* parent);

// Shows the kit in `slot` in a column makeKitEditorColumn made, without building it again;
// false when the widget is not such a column.
bool showKitInEditorColumn(QWidget* column, std::int64_t slot);

} // namespace padwright
