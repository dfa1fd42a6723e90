/*
 * Implements in-memory and hand-driven versions of the library's ports, so that a test decides
 * when work runs, which calls fail and what is stored. Preference values pass through one typed
 * map that also counts writes. Posted work and timers share a queue that moves only when the test
 * pumps it or advances its clock. Background jobs run at once, wait in queues or get their own
 * threads, depending on the mode. Both queues take an item out under their mutex and run it after
 * unlocking, so running work can post or start more.
 */
#include "library/test_ports.h"

#include "library/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace padwright {

namespace fs = std::filesystem;

// ---- MemoryPreferences ----

const MemoryPreferences::Value* MemoryPreferences::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// The pointer leads into the map: a later store to the same key shows through it, and remove of
// that key leaves it dangling.
const MemoryPreferences::Value* MemoryPreferences::raw(std::string_view key) const {
    return find(key);
}

// Every setter, setRaw included, ends here, so the write counts cover planted values too. Storing
// an equal value again still counts as a write.
void MemoryPreferences::store(std::string_view key, Value value) {
    values_.insert_or_assign(std::string(key), std::move(value));
    auto it = writes_.find(key);
    if (it == writes_.end())
        writes_.emplace(std::string(key), 1);
    else
        ++it->second;
}

std::size_t MemoryPreferences::writeCount(std::string_view key) const {
    auto it = writes_.find(key);
    return it == writes_.end() ? 0 : it->second;
}

std::optional<bool> MemoryPreferences::boolValue(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr)
        return std::nullopt;
    if (const auto* b = std::get_if<bool>(value))
        return *b;
    return std::nullopt;
}

// Integers are accepted as well, so a stored 3 reads as 3.0. The reverse does not hold:
// integerValue gives nothing for a stored 3.0.
std::optional<double> MemoryPreferences::doubleValue(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr)
        return std::nullopt;
    if (const auto* d = std::get_if<double>(value))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(value))
        return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<std::int64_t> MemoryPreferences::integerValue(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr)
        return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(value))
        return *i;
    return std::nullopt;
}

// The list is read as a whole or not at all: 1, 2, "x" gives nothing rather than 1, 2. A stored
// empty list gives an empty vector, which differs from the nullopt of a missing key.
std::optional<std::vector<std::int64_t>> MemoryPreferences::integerList(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr)
        return std::nullopt;
    const auto* list = std::get_if<std::vector<ListElement>>(value);
    if (list == nullptr)
        return std::nullopt;
    std::vector<std::int64_t> result;
    result.reserve(list->size());
    for (const auto& element : *list) {
        const auto* i = std::get_if<std::int64_t>(&element);
        if (i == nullptr)
            return std::nullopt;
        result.push_back(*i);
    }
    return result;
}

std::optional<Bytes> MemoryPreferences::bytesValue(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr)
        return std::nullopt;
    if (const auto* b = std::get_if<Bytes>(value))
        return *b;
    return std::nullopt;
}

void MemoryPreferences::setBool(std::string_view key, bool value) { store(key, value); }
void MemoryPreferences::setDouble(std::string_view key, double value) { store(key, value); }
void MemoryPreferences::setInteger(std::string_view key, std::int64_t value) { store(key, value); }
void MemoryPreferences::setBytes(std::string_view key, const Bytes& value) { store(key, value); }

// Each integer is wrapped in a ListElement, because stored lists may mix types and integerList
// looks for that form.
void MemoryPreferences::setIntegerList(std::string_view key, const std::vector<std::int64_t>& value) {
    store(key, std::vector<ListElement>(value.begin(), value.end()));
}

void MemoryPreferences::setRaw(std::string_view key, Value value) {
    store(key, std::move(value));
}

// The write count is kept, so writeCount still reports earlier writes of a removed key. Removing
// an unknown key does nothing.
void MemoryPreferences::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end())
        values_.erase(it);
}

// ---- FakeBookmarks ----

std::optional<Bytes> FakeBookmarks::make(const fs::path& folder) {
    if (failMake)
        return std::nullopt;
    return paths_.make(folder);
}

std::optional<fs::path> FakeBookmarks::resolve(const Bytes& bookmark) {
    if (failResolve)
        return std::nullopt;
    return paths_.resolve(bookmark);
}

// A refused access is not recorded, so accessStarted holds just the successful starts.
bool FakeBookmarks::startAccess(const fs::path& location) {
    if (refuseAccess)
        return false;
    accessStarted.push_back(location);
    return true;
}

void FakeBookmarks::stopAccess(const fs::path& location) {
    accessStopped.push_back(location);
}

// ---- ManualMainQueue ----

struct ManualMainQueue::TimerState {
    // Both times are in seconds of the queue's own clock; due is an absolute time on it, not a
    // remaining delay.
    double interval = 0;
    double due = 0;
    std::function<void()> tick;
    bool running = true;
};

// The handle given to the caller. It holds the state weakly, so it may outlive the queue, and
// destroying it stops the timer. Stopping just clears the flag; advance later drops the entry from
// the list.
class ManualMainQueue::Timer final : public RepeatingTimer {
public:
    explicit Timer(std::weak_ptr<TimerState> state) : state_(std::move(state)) {}
    ~Timer() override { stop(); }
    void stop() override {
        if (auto state = state_.lock())
            state->running = false;
    }

private:
    std::weak_ptr<TimerState> state_;
};

ManualMainQueue::ManualMainQueue() = default;
ManualMainQueue::~ManualMainQueue() = default;

void ManualMainQueue::post(std::function<void()> work) {
    {
        // The lock ends before the notification, so a woken pumpUntil does not have to wait for
        // this thread to release it.
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    posted_.notify_all();
}

std::unique_ptr<RepeatingTimer> ManualMainQueue::startRepeatingTimer(double seconds,
                                                                     std::function<void()> tick) {
    auto state = std::make_shared<TimerState>();
    state->interval = seconds;
    // The first tick comes one full interval after the current clock time, not at once.
    state->due = now_ + seconds;
    state->tick = std::move(tick);
    // A timer without a positive interval would fire without end; it never fires.
    state->running = seconds > 0;
    timers_.push_back(state);
    return std::make_unique<Timer>(state);
}

// The optional tells an empty queue apart from an item. The item is moved out under the lock and
// run by the caller without it.
std::optional<std::function<void()>> ManualMainQueue::takeNext() {
    std::lock_guard lock(mutex_);
    if (work_.empty())
        return std::nullopt;
    auto work = std::move(work_.front());
    work_.pop_front();
    return work;
}

std::size_t ManualMainQueue::pump() {
    std::size_t count = 0;
    while (auto work = takeNext()) {
        (*work)();
        ++count;
    }
    return count;
}

// If done() already holds, nothing runs. The timeout applies to each wait anew, so steady posts
// can keep this going longer than timeoutSeconds in total. The clock and the timers are not
// touched.
bool ManualMainQueue::pumpUntil(const std::function<bool()>& done, double timeoutSeconds) {
    auto timeout = std::chrono::duration<double>(timeoutSeconds);
    while (!done()) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            if (!posted_.wait_for(lock, timeout, [this] { return !work_.empty(); }))
                return false;
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }
    return true;
}

// With one timer of interval 0.5 started at 0, advance(1.2) ticks at 0.5 and 1.0, then leaves the
// clock at 1.2 and the next due time at 1.5.
void ManualMainQueue::advance(double seconds) {
    const double target = now_ + seconds;
    for (;;) {
        // The list is cleaned and searched afresh each round, because a tick or the work it posted
        // may have stopped timers or started new ones that fall due before the target.
        std::erase_if(timers_, [](const auto& timer) { return !timer->running; });
        std::shared_ptr<TimerState> next;
        // The strict comparison lets the timer started first win when two are due at the same
        // time.
        for (const auto& timer : timers_)
            if (timer->due <= target && (!next || timer->due < next->due))
                next = timer;
        if (!next)
            break;
        // The clock stands at the due time while the tick runs, so now() and timers started by it
        // count from that moment. The next due time is set beforehand and builds on the previous
        // one, which keeps ticks evenly spaced.
        now_ = next->due;
        next->due += next->interval;
        auto tick = next->tick;
        tick();
        // Work posted by this tick runs before the next timer is chosen, still at this tick's
        // time.
        pump();
    }
    now_ = target;
    pump();
}

std::size_t ManualMainQueue::runningTimerCount() const {
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->running; }));
}

std::vector<double> ManualMainQueue::timerIntervals() const {
    std::vector<double> result;
    for (const auto& timer : timers_)
        if (timer->running)
            result.push_back(timer->interval);
    return result;
}

// The order is that of starting, matching timerIntervals, so equal indexes describe the same
// timer.
std::vector<double> ManualMainQueue::timerDueTimes() const {
    std::vector<double> result;
    for (const auto& timer : timers_)
        if (timer->running)
            result.push_back(timer->due);
    return result;
}

// ---- TestBackgroundWork ----

TestBackgroundWork::~TestBackgroundWork() {
    join();
}

// An inlined job runs without the mutex, so it may itself call start.
void TestBackgroundWork::start(std::function<void()> job) {
    switch (mode_) {
    case Mode::inlined:
        job();
        return;
    case Mode::manual: {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(job));
        return;
    }
    case Mode::threaded: {
        std::lock_guard lock(mutex_);
        threads_.emplace_back(std::move(job));
        return;
    }
    }
}

// Outside manual mode this is plain start; a manual job goes to the separate queue, which runAll
// leaves alone.
void TestBackgroundWork::startHousekeeping(std::function<void()> job) {
    if (mode_ != Mode::manual) {
        start(std::move(job));
        return;
    }
    std::lock_guard lock(mutex_);
    housekeeping_.push_back(std::move(job));
}

void TestBackgroundWork::parallel(std::size_t width, const std::function<void()>& task) {
    WorkerPool::shared().parallel(width, task);
}

std::size_t TestBackgroundWork::runHousekeeping() {
    std::size_t count = 0;
    while (runFirst(housekeeping_))
        ++count;
    return count;
}

std::size_t TestBackgroundWork::waitingHousekeepingCount() const {
    std::lock_guard lock(mutex_);
    return housekeeping_.size();
}

bool TestBackgroundWork::runNext() {
    return runFirst(waiting_);
}

// The queue must be one guarded by mutex_. The lock is dropped before the job runs, since a job
// that starts another would otherwise lock the same mutex twice.
bool TestBackgroundWork::runFirst(std::deque<std::function<void()>>& queue) {
    std::function<void()> job;
    {
        std::lock_guard lock(mutex_);
        if (queue.empty())
            return false;
        job = std::move(queue.front());
        queue.pop_front();
    }
    job();
    return true;
}

std::size_t TestBackgroundWork::runAll() {
    std::size_t count = 0;
    while (runNext())
        ++count;
    return count;
}

std::size_t TestBackgroundWork::waitingCount() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

void TestBackgroundWork::join() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // The threads are taken out first so that the mutex is free during the wait; a running job
        // may need it to call start.
        threads.swap(threads_);
    }
    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();
}

// ---- TestPlatform ----

TestPlatform::TestPlatform(const fs::path& base, TestBackgroundWork::Mode mode) : background(mode) {
    folders.applicationSupportFolder = base / "Application Support";
    folders.documentsFolder = base / "Documents";
    folders.homeFolder = base / "home";
}

} // namespace padwright
