/*
 * Makes the tag editor dialog as a TagEditorPlaceholder over the library.
 */
#include "browsers/browser_columns.h"

#include "app/placeholder_columns.h"

namespace padwright {

QDialog* makeTagEditorSheet(RolandLibrary& library, QWidget* parent) {
    return new TagEditorPlaceholder(library, parent);
}

} // namespace padwright
