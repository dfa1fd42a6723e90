#pragma once

#include "library/ports.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace padwright {

// Background jobs on the process's worker pool (WorkerPool::shared), which the parallel parts
// of opening and saving borrow as well. Destroying it waits for every job it started, so a save
// in flight finishes writing before the program ends.
class QtBackgroundWork final : public BackgroundWork {
public:
    QtBackgroundWork();
    ~QtBackgroundWork() override;

    void start(std::function<void()> job) override;
    void startHousekeeping(std::function<void()> job) override;
    void parallel(std::size_t width, const std::function<void()>& task) override;
    // Waits for every started job.
    void waitForDone();

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t running_ = 0; // started jobs that have not finished
};

} // namespace padwright
