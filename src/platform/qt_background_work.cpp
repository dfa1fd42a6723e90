/*
 * Hands jobs to the shared worker pool and counts them, so that waitForDone, which the destructor
 * also calls, covers this object's own jobs and not the pool's others.
 */
#include "platform/qt_background_work.h"

#include "library/worker_pool.h"

#include <utility>

namespace padwright {

QtBackgroundWork::QtBackgroundWork() = default;

QtBackgroundWork::~QtBackgroundWork() {
    waitForDone();
}

void QtBackgroundWork::start(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    WorkerPool::shared().start([this, job = std::move(job)]() mutable {
        struct Finish {
            QtBackgroundWork& work;
            ~Finish() {
                // Runs even when the job throws. Notifying under the lock matters: a waiting
                // destructor cannot go on to destroy done_ until this lock is released.
                std::lock_guard lock(work.mutex_);
                if (--work.running_ == 0)
                    work.done_.notify_all();
            }
        } finish{*this};
        // What the job holds is let go before it counts as finished.
        std::exchange(job, nullptr)();
    });
}

void QtBackgroundWork::startHousekeeping(std::function<void()> job) {
    start(std::move(job));
}

void QtBackgroundWork::parallel(std::size_t width, const std::function<void()>& task) {
    WorkerPool::shared().parallel(width, task);
}

void QtBackgroundWork::waitForDone() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
}

} // namespace padwright
