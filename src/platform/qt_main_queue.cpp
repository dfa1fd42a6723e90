/*
 * Delivers work and timer ticks through the Qt event loop, so nothing posted here runs inside the
 * call that posts it.
 */
#include "platform/qt_main_queue.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace padwright {

namespace {

class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(int milliseconds, std::function<void()> tick) {
        timer_.setInterval(milliseconds);
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
        timer_.start();
    }

    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

// Rounds to whole milliseconds within 1 to the largest int: 0.25 s gives 250, and 0.0002 s gives 1
// rather than 0, which would fire on every pass of the loop. NaN must leave early, since clamp
// would let it through to the cast.
int timerMilliseconds(double seconds) {
    constexpr double most = static_cast<double>(std::numeric_limits<int>::max());
    if (!std::isfinite(seconds))
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::round(seconds * 1000.0), 1.0, most));
}

} // namespace

QtMainQueue::QtMainQueue() = default;
QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(std::function<void()> work) {
    // context_ decides the thread the work runs in.
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

std::unique_ptr<RepeatingTimer> QtMainQueue::startRepeatingTimer(double seconds,
                                                                 std::function<void()> tick) {
    return std::make_unique<QtRepeatingTimer>(timerMilliseconds(seconds), std::move(tick));
}

} // namespace padwright
