/*
 * Makes the kit sidebar as a KitSidebarPlaceholder that works on the given library.
 */
#include "browsers/browser_columns.h"

#include "app/placeholder_columns.h"

namespace padwright {

QWidget* makeKitSidebarColumn(RolandLibrary& library, QWidget* parent) {
    return new KitSidebarPlaceholder(library, parent);
}

} // namespace padwright
