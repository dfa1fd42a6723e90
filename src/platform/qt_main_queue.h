#pragma once

#include "library/ports.h"

#include <QObject>

namespace padwright {

// The main queue on the Qt GUI thread: posted work is a queued call into the GUI thread's event
// loop, timers are QTimers. Create it on the GUI thread. Work still queued when it is destroyed
// is dropped.
class QtMainQueue final : public MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;

    void post(std::function<void()> work) override;
    std::unique_ptr<RepeatingTimer> startRepeatingTimer(double seconds,
                                                        std::function<void()> tick) override;

private:
    QObject context_;
};

} // namespace padwright
