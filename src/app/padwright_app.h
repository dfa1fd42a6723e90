#pragma once

#include "app/app_delegate.h"
#include "app/content_view.h"
#include "library/roland_library.h"
#include "platform/qt_platform.h"
#include "platform/undo_event_grouping.h"

#include <QPointer>

#include <memory>

namespace padwright {

class AboutDialog;
class MainWindow;

// The application: the Qt ports, the one RolandLibrary of the run, the delegate, the main window
// and the preferences window. Create it after the QApplication.
class PadwrightApp {
public:
    explicit PadwrightApp(ContentColumns columns = ContentColumns::placeholders());
    ~PadwrightApp();

    // Shows the main window; its content then reopens the remembered card.
    void show();

    RolandLibrary& library() noexcept { return library_; }
    MainWindow& window() noexcept { return *window_; }

    void showPreferences();
    void showAbout();

private:
    QtPlatform platform_;
    RolandLibrary library_;
    UndoEventGrouping undoGrouping_;
    AppDelegate delegate_;
    std::unique_ptr<MainWindow> window_;
    QPointer<QWidget> preferences_;
    QPointer<AboutDialog> about_;
};

} // namespace padwright
