/*
 * Lets callers handle the kit editor as a plain QWidget: one function creates it, the other casts
 * back to switch its slot.
 */
#include "kit_editor/kit_editor_column.h"

#include "kit_editor/kit_editor_view.h"

namespace padwright {

QWidget* makeKitEditorColumn(RolandLibrary& library, SamplePlayer& player, std::int64_t slot,
                             QWidget* parent) {
    return new KitEditorView(library, player, slot, parent);
}

bool showKitInEditorColumn(QWidget* column, std::int64_t slot) {
    // The cast gives null for a null column as well as for another widget class.
    auto* editor = qobject_cast<KitEditorView*>(column);
    if (!editor)
        return false;
    editor->setKitSlot(slot);
    return true;
}

} // namespace padwright
