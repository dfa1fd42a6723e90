#pragma once

#include "library/ports.h"
#include "platform/qt_background_work.h"
#include "platform/qt_folder_chooser.h"
#include "platform/qt_main_queue.h"
#include "platform/qt_preferences.h"
#include "platform/qt_standard_folders.h"

namespace padwright {

// Every Qt port in one place, for the application. Create it on the GUI thread after the
// application object. Background work is declared last so it is destroyed first: its jobs may
// still post to the main queue while they finish.
struct QtPlatform {
    QtPreferences preferences;
    QtStandardFolders folders;
    QtFolderChooser chooser;
    PathBookmarks bookmarks;
    QtMainQueue mainQueue;
    QtBackgroundWork background;

    LibraryServices services() {
        return {preferences, folders, chooser, bookmarks, mainQueue, background};
    }
};

} // namespace padwright
