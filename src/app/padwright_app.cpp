/*
 * Owns the application's long-lived parts and joins them: the library on the platform services,
 * the undo grouping on the library's undo manager, and the main window on top. Menu handlers lead
 * back here for preferences, the about box and updates; the first two windows are made on first
 * request.
 */
#include "app/padwright_app.h"

#include "app/about_dialog.h"
#include "app/main_window.h"
#include "app/preferences_view.h"

#include <QApplication>

namespace padwright {

PadwrightApp::PadwrightApp(ContentColumns columns)
    : library_(platform_.services()), undoGrouping_(library_.undoManager()),
      delegate_(QApplication::applicationVersion(),
                [this] { return platform_.preferences.textValue(Updater::releaseFeedKey); }) {
    MenuCommands::Handlers handlers;
    handlers.showPreferences = [this] { showPreferences(); };
    handlers.showAbout = [this] { showAbout(); };
    handlers.checkForUpdates = [this] {
        // window_ is still empty when this handler is made; it is read only when the command runs.
        delegate_.updaterController().checkForUpdates(window_.get());
    };
    window_ = std::make_unique<MainWindow>(library_, platform_.preferences, std::move(handlers),
                                           &undoGrouping_, std::move(columns));
    delegate_.applicationDidFinishLaunching();
}

// Members go in reverse order: the windows (which observe the library) before the library, the
// library before its ports.
PadwrightApp::~PadwrightApp() = default;

void PadwrightApp::show() {
    window_->show();
}

void PadwrightApp::showPreferences() {
    // An existing window is reused. Raising and activating it brings it forward when it is already
    // open behind another.
    if (!preferences_)
        preferences_ = PreferencesView::makeWindow(library_, window_.get());
    preferences_->show();
    preferences_->raise();
    preferences_->activateWindow();
}

void PadwrightApp::showAbout() {
    if (!about_)
        about_ = new AboutDialog(window_.get());
    about_->show();
    about_->raise();
    about_->activateWindow();
}

} // namespace padwright
