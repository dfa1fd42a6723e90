#pragma once

#include "library/ports.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

// Plain, deterministic versions of the platform ports, for tests and tools.
namespace padwright {

// Preferences kept in memory. Values of any stored type can be planted with setRaw, so tests can
// store what a hand-edited preference file might hold.
class MemoryPreferences final : public Preferences {
public:
    using ListElement = std::variant<std::int64_t, double, std::string>;
    using Value = std::variant<bool, std::int64_t, double, std::string, Bytes,
                               std::vector<ListElement>>;

    std::optional<bool> boolValue(std::string_view key) const override;
    std::optional<double> doubleValue(std::string_view key) const override;
    std::optional<std::int64_t> integerValue(std::string_view key) const override;
    std::optional<std::vector<std::int64_t>> integerList(std::string_view key) const override;
    std::optional<Bytes> bytesValue(std::string_view key) const override;

    void setBool(std::string_view key, bool value) override;
    void setDouble(std::string_view key, double value) override;
    void setInteger(std::string_view key, std::int64_t value) override;
    void setIntegerList(std::string_view key, const std::vector<std::int64_t>& value) override;
    void setBytes(std::string_view key, const Bytes& value) override;

    void setRaw(std::string_view key, Value value);
    void remove(std::string_view key);
    // The stored value, whatever its type.
    const Value* raw(std::string_view key) const;
    // How many times each key was written.
    std::size_t writeCount(std::string_view key) const;

private:
    const Value* find(std::string_view key) const;
    void store(std::string_view key, Value value);

    std::map<std::string, Value, std::less<>> values_;
    std::map<std::string, std::size_t, std::less<>> writes_;
};

// Fixed folders, usually inside a test's temporary folder.
class FixedFolders final : public StandardFolders {
public:
    std::filesystem::path applicationSupportFolder;
    std::filesystem::path documentsFolder;
    std::filesystem::path homeFolder;
    std::string user = "padwright";

    std::filesystem::path applicationSupport() const override { return applicationSupportFolder; }
    std::filesystem::path documents() const override { return documentsFolder; }
    std::filesystem::path home() const override { return homeFolder; }
    std::string userName() const override { return user; }
};

// A chooser that answers with a prepared folder (none = the user cancels) and records requests.
class ScriptedFolderChooser final : public FolderChooser {
public:
    std::optional<std::filesystem::path> answer;
    std::vector<FolderRequest> requests;

    std::optional<std::filesystem::path> chooseFolder(const FolderRequest& request) override {
        requests.push_back(request);
        return answer;
    }
};

// Path bookmarks whose failures tests can switch on; they record every access started.
class FakeBookmarks final : public Bookmarks {
public:
    bool failMake = false;
    bool failResolve = false;
    bool refuseAccess = false;
    std::vector<std::filesystem::path> accessStarted;
    std::vector<std::filesystem::path> accessStopped;

    std::optional<Bytes> make(const std::filesystem::path& folder) override;
    std::optional<std::filesystem::path> resolve(const Bytes& bookmark) override;
    bool startAccess(const std::filesystem::path& location) override;
    void stopAccess(const std::filesystem::path& location) override;

private:
    PathBookmarks paths_;
};

// A main queue that runs nothing by itself: the test pumps posted work and advances a clock by
// hand. post may be called from any thread; everything else belongs to the test's thread.
class ManualMainQueue final : public MainQueue {
public:
    ManualMainQueue();
    ~ManualMainQueue() override;

    void post(std::function<void()> work) override;
    std::unique_ptr<RepeatingTimer> startRepeatingTimer(double seconds,
                                                        std::function<void()> tick) override;

    // Runs posted work, including work posted meanwhile, until none is left. Returns how many
    // items ran.
    std::size_t pump();
    // Waits for posted work and runs it until done() is true (checked after each item).
    // Returns false when nothing arrives for timeoutSeconds.
    bool pumpUntil(const std::function<bool()>& done, double timeoutSeconds = 30.0);
    // Moves the clock forward, firing every due timer tick in time order, then pumps.
    void advance(double seconds);

    double now() const { return now_; }
    // Timers that are running, and the interval and next due time of each.
    std::size_t runningTimerCount() const;
    std::vector<double> timerIntervals() const;
    std::vector<double> timerDueTimes() const;

private:
    struct TimerState;
    class Timer;

    std::optional<std::function<void()>> takeNext();

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> work_;
    std::vector<std::shared_ptr<TimerState>> timers_;
    double now_ = 0.0;
};

// Background work that the test controls. In manual mode jobs wait until the test runs them
// (on the test's thread); in inline mode they run at once inside start; in threaded mode each
// job runs on its own thread. Housekeeping jobs do the same, but in manual mode wait in a queue
// of their own (runHousekeeping), so they never come between the test and the jobs it runs.
// Parallel work always runs on the process's worker pool, as in the application.
class TestBackgroundWork final : public BackgroundWork {
public:
    enum class Mode { manual, inlined, threaded };

    explicit TestBackgroundWork(Mode mode = Mode::inlined) : mode_(mode) {}
    ~TestBackgroundWork() override;

    void start(std::function<void()> job) override;
    void startHousekeeping(std::function<void()> job) override;
    void parallel(std::size_t width, const std::function<void()>& task) override;

    // Manual mode: runs the waiting housekeeping jobs, including ones started meanwhile.
    std::size_t runHousekeeping();
    std::size_t waitingHousekeepingCount() const;

    // Manual mode: runs the oldest waiting job; false when none waits.
    bool runNext();
    // Manual mode: runs waiting jobs, including ones started meanwhile, until none is left.
    std::size_t runAll();
    std::size_t waitingCount() const;
    // Threaded mode: waits for every started thread.
    void join();

    void setMode(Mode mode) { mode_ = mode; }

private:
    // Runs the oldest job of the queue; false when it is empty.
    bool runFirst(std::deque<std::function<void()>>& queue);

    Mode mode_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
    std::deque<std::function<void()>> housekeeping_;
    std::vector<std::thread> threads_;
};

// Every test port in one place, with folders inside base.
struct TestPlatform {
    explicit TestPlatform(const std::filesystem::path& base,
                          TestBackgroundWork::Mode mode = TestBackgroundWork::Mode::inlined);

    MemoryPreferences preferences;
    FixedFolders folders;
    ScriptedFolderChooser chooser;
    FakeBookmarks bookmarks;
    ManualMainQueue mainQueue;
    TestBackgroundWork background;

    LibraryServices services() {
        return {preferences, folders, chooser, bookmarks, mainQueue, background};
    }
};

} // namespace padwright
