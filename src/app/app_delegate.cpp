/*
 * Applies the application-wide window rules: closing the last window quits, and on macOS
 * activation restores minimized windows when no other is showing. applicationDidFinishLaunching
 * sets up both, so it needs an existing QApplication.
 */
#include "app/app_delegate.h"

#include <QApplication>
#include <QWidget>

namespace padwright {

AppDelegate::AppDelegate(QString currentVersion, std::function<std::optional<QString>()> feed,
                         QObject* parent)
    : QObject(parent), updater_(std::move(currentVersion), std::move(feed), this) {}

void AppDelegate::applicationDidFinishLaunching() {
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
#ifdef Q_OS_MACOS
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationShouldHandleReopen();
    });
#endif
}

void AppDelegate::applicationShouldHandleReopen() {
    const auto windows = QApplication::topLevelWidgets();
    // Qt counts a minimized window as visible, so both tests are needed. One window still on
    // screen leaves the minimized ones alone.
    for (QWidget* window : windows) {
        if (window->isVisible() && !window->isMinimized())
            return;
    }
    for (QWidget* window : windows) {
        if (!window->isWindow() || window->windowType() == Qt::Popup || !window->isMinimized())
            continue;
        window->showNormal();
        window->raise();
        window->activateWindow();
    }
}

} // namespace padwright
