#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Helpers of the Qt test programs.
namespace padwright::testing {

// Runs the event loop until done() holds; false when it does not within the time limit.
inline bool processUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace padwright::testing
