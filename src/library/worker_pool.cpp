#include "library/worker_pool.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace padwright {

struct WorkerPool::Group {
    const std::function<void()>* task = nullptr;
    std::size_t open = 0;    // helper places no thread has taken yet
    std::size_t running = 0; // helpers that took a place and have not returned
    std::exception_ptr failure;
};

WorkerPool::WorkerPool(std::size_t threads) {
    threads_.reserve(std::max<std::size_t>(threads, 1));
    for (std::size_t t = 0; t < std::max<std::size_t>(threads, 1); ++t) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            if (!threads_.empty())
                break; // fewer threads, same results
            throw;
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()));
    return pool;
}

void WorkerPool::start(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::parallel(std::size_t width, const std::function<void()>& task) {
    Group group;
    group.task = &task;
    group.open = std::min(width, threads_.size() + 1);
    group.open = group.open > 0 ? group.open - 1 : 0;
    const bool helped = group.open > 0;
    if (helped) {
        const bool one = group.open == 1; // read before a helper may take a place
        {
            std::lock_guard lock(mutex_);
            groups_.push_back(&group);
        }
        if (one)
            wake_.notify_one();
        else
            wake_.notify_all();
    }
    std::exception_ptr own;
    try {
        task();
    } catch (...) {
        own = std::current_exception();
    }
    if (helped) {
        std::unique_lock lock(mutex_);
        // Places no thread took are withdrawn: the caller's run has left no work for them.
        if (group.open > 0)
            std::erase(groups_, &group);
        group.open = 0;
        finished_.wait(lock, [&] { return group.running == 0; });
    }
    if (own)
        std::rethrow_exception(own);
    if (group.failure)
        std::rethrow_exception(group.failure);
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !groups_.empty() || !jobs_.empty(); });
        if (!groups_.empty()) {
            // Parallel work first: its caller is waiting.
            Group* group = groups_.front();
            if (--group->open == 0)
                groups_.pop_front();
            ++group->running;
            lock.unlock();
            std::exception_ptr failure;
            try {
                (*group->task)();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure && !group->failure)
                group->failure = failure;
            if (--group->running == 0)
                finished_.notify_all();
            continue;
        }
        if (!jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            try {
                job();
            } catch (...) {
                // A job reports its own failures; nothing is left to tell.
            }
            job = nullptr; // what it holds is let go outside the lock
            lock.lock();
            continue;
        }
        if (stopping_)
            return;
    }
}

} // namespace padwright
