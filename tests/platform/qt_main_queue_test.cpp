/*
 * Checks that posted work, timer ticks and the results of background jobs all reach the GUI thread
 * through its event loop. Nothing posted runs until a test pumps events, either with processUntil,
 * which waits for a condition, or with processFor, which lets a fixed time pass to show that
 * something no longer happens.
 */
#include "platform/qt_background_work.h"
#include "platform/qt_main_queue.h"
#include "qt_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace padwright {
namespace {

using testing::processUntil;

// Keeps pumping until the time is up, even when no events are pending, so a timer that should be
// silent gets its chance to fire.
void processFor(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(QtMainQueueTest, PostedWorkRunsLaterOnTheGuiThreadInOrder) {
    QtMainQueue queue;
    std::vector<int> order;
    queue.post([&] { order.push_back(1); });
    queue.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "post must not run the work at once";
    ASSERT_TRUE(processUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(QtMainQueueTest, WorkPostedFromAnotherThreadRunsOnTheGuiThread) {
    QtMainQueue queue;
    QThread* ranOn = nullptr;
    std::thread poster([&] { queue.post([&] { ranOn = QThread::currentThread(); }); });
    // Joining first means the work is already queued when the loop starts to run; ranOn is then
    // written on the thread that polls it.
    poster.join();
    ASSERT_TRUE(processUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(QtMainQueueTest, RepeatingTimerTicksUntilStopped) {
    QtMainQueue queue;
    int ticks = 0;
    auto timer = queue.startRepeatingTimer(0.01, [&] { ++ticks; });
    EXPECT_EQ(ticks, 0) << "the first tick comes one interval later";
    ASSERT_TRUE(processUntil([&] { return ticks >= 3; }));
    timer->stop();
    int stoppedAt = ticks;
    processFor(100);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(QtMainQueueTest, DestroyingTheTimerStopsIt) {
    QtMainQueue queue;
    int ticks = 0;
    auto timer = queue.startRepeatingTimer(0.01, [&] { ++ticks; });
    ASSERT_TRUE(processUntil([&] { return ticks >= 1; }));
    // The returned handle owns the timer, so dropping it must end the ticks without a call to
    // stop.
    timer.reset();
    int stoppedAt = ticks;
    processFor(100);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(QtBackgroundWorkTest, JobsRunOffTheGuiThreadAndResultsArriveOnIt) {
    QtMainQueue queue;
    QtBackgroundWork work;
    // Atomic because the job writes it on a worker thread. The two variables below are written by
    // the completion, which is expected on this thread.
    std::atomic<QThread*> jobThread{nullptr};
    QThread* doneThread = nullptr;
    std::optional<int> value;
    runInBackground<int>(
        work, queue,
        [&] {
            jobThread = QThread::currentThread();
            return 42;
        },
        [&](Result<int> result) {
            doneThread = QThread::currentThread();
            // A failed assertion leaves only this lambda; value then stays empty and the wait
            // below fails too.
            ASSERT_TRUE(result.ok());
            value = result.value();
        });
    ASSERT_TRUE(processUntil([&] { return value.has_value(); }));
    EXPECT_EQ(*value, 42);
    EXPECT_NE(jobThread.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(doneThread, QCoreApplication::instance()->thread());
}

TEST(QtBackgroundWorkTest, AFailureArrivesAsItsText) {
    QtMainQueue queue;
    QtBackgroundWork work;
    std::optional<std::string> error;
    // The optional tells "not arrived yet" from an unexpected success, which would store an empty
    // string and fail the text comparison.
    runInBackground<void>(
        work, queue, [] { throw std::runtime_error("disk gone"); },
        [&](Result<void> result) { error = result.ok() ? std::string() : result.error(); });
    ASSERT_TRUE(processUntil([&] { return error.has_value(); }));
    EXPECT_EQ(*error, "disk gone");
}

TEST(QtBackgroundWorkTest, DestroyingItWaitsForRunningJobs) {
    std::atomic<bool> finished{false};
    {
        QtBackgroundWork work;
        work.start([&] {
            // The sleep makes it likely that the job is still running when the scope ends, so the
            // destructor has something to wait for.
            QThread::msleep(50);
            finished = true;
        });
    }
    EXPECT_TRUE(finished.load());
}

} // namespace
} // namespace padwright
