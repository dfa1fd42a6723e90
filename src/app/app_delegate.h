#pragma once

#include "app/updater.h"

#include <QObject>

namespace padwright {

// The application object's behaviour: it starts the updater at launch, quits when the last
// window closes, and on macOS brings every window to the front when the application is
// reopened with none visible.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    AppDelegate(QString currentVersion, std::function<std::optional<QString>()> feed,
                QObject* parent = nullptr);

    Updater& updaterController() noexcept { return updater_; }

    void applicationDidFinishLaunching();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

private:
    void applicationShouldHandleReopen();

    Updater updater_;
};

} // namespace padwright
