#include "app/padwright_app.h"

#include "app/about_dialog.h"
#include "app/main_window.h"
#include "app/preferences_view.h"

#include <QApplication>
#include <QVBoxLayout>

namespace padwright {

PadwrightApp::PadwrightApp(ContentColumns columns)
    : library_(platform_.services()), undoGrouping_(library_.undoManager()),
      delegate_(QApplication::applicationVersion(),
                [this] { return platform_.preferences.textValue(Updater::releaseFeedKey); }) {
    MenuCommands::Handlers handlers;
    handlers.showPreferences = [this] { showPreferences(); };
    handlers.showAbout = [this] { showAbout(); };
    handlers.checkForUpdates = [this] {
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
    if (!preferences_) {
        // A window of its own, owned by the main window so that closing the main window still
        // ends the application.
        auto* window = new QWidget(window_.get(), Qt::Window);
        window->setWindowTitle(QStringLiteral("Preferences"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new PreferencesView(library_, window));
        window->setFixedSize(window->sizeHint());
        preferences_ = window;
    }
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
