/*
 * Makes the sample browser as a SampleBrowserPlaceholder over the given library and player.
 */
#include "browsers/browser_columns.h"

#include "app/placeholder_columns.h"

namespace padwright {

QWidget* makeSampleBrowserColumn(RolandLibrary& library, SamplePlayer& player, QWidget* parent) {
    return new SampleBrowserPlaceholder(library, player, parent);
}

} // namespace padwright
