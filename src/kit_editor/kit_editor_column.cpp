#include "kit_editor/kit_editor_column.h"

#include "app/placeholder_columns.h"

namespace padwright {

QWidget* makeKitEditorColumn(RolandLibrary& library, SamplePlayer&, std::int64_t slot,
                             QWidget* parent) {
    return new KitEditorPlaceholder(library, slot, parent);
}

} // namespace padwright
