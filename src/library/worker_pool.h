#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace padwright {

// Worker threads started once and kept: background jobs queue for them, and parallel work
// borrows the idle ones. Plain C++, so the card library and its tests use it without Qt.
class WorkerPool {
public:
    // Starts that many threads (at least one).
    explicit WorkerPool(std::size_t threads);
    // Runs the jobs still queued, then ends the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process's pool: one thread per core, started on first use.
    static WorkerPool& shared();

    std::size_t threadCount() const noexcept { return threads_.size(); }

    // Queues job for the next free thread. What job throws is dropped.
    void start(std::function<void()> job);

    // Runs task on the calling thread and on up to width − 1 idle threads of the pool at once,
    // and returns when every run has returned. Each run must take its items from state the runs
    // share, until none is left, so the work gets done however many threads join: a thread
    // busy with other work never holds it up, and a call from inside a job cannot deadlock.
    // Rethrows the first failure of any run.
    void parallel(std::size_t width, const std::function<void()>& task);

private:
    struct Group;

    void work();

    std::mutex mutex_;
    std::condition_variable wake_;     // a job or a group is queued, or the pool stops
    std::condition_variable finished_; // a helper of some group returned
    std::deque<std::function<void()>> jobs_;
    std::deque<Group*> groups_; // parallel calls with helper places still open
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace padwright
