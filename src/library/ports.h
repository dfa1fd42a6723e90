#pragma once

#include "library/library_error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The platform services the card library needs. Each is a small interface; the application
// supplies Qt versions (src/platform), tests the plain ones of tests/support/library/test_ports.h.
namespace padwright {

using Bytes = std::vector<std::uint8_t>;

// The per-user preference store. A key that is absent, or holds a value of another type, reads
// as absent.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual std::optional<bool> boolValue(std::string_view key) const = 0;
    // A stored integer reads as a double too.
    virtual std::optional<double> doubleValue(std::string_view key) const = 0;
    virtual std::optional<std::int64_t> integerValue(std::string_view key) const = 0;
    // Absent unless the stored value is a list whose every element is an integer.
    virtual std::optional<std::vector<std::int64_t>> integerList(std::string_view key) const = 0;
    virtual std::optional<Bytes> bytesValue(std::string_view key) const = 0;

    virtual void setBool(std::string_view key, bool value) = 0;
    virtual void setDouble(std::string_view key, double value) = 0;
    virtual void setInteger(std::string_view key, std::int64_t value) = 0;
    virtual void setIntegerList(std::string_view key, const std::vector<std::int64_t>& value) = 0;
    virtual void setBytes(std::string_view key, const Bytes& value) = 0;
};

// The user's standard folders. An empty path means the platform has none.
class StandardFolders {
public:
    virtual ~StandardFolders() = default;

    virtual std::filesystem::path applicationSupport() const = 0;
    virtual std::filesystem::path documents() const = 0;
    virtual std::filesystem::path home() const = 0;
    // The login name, used for the removable-media folders of Linux.
    virtual std::string userName() const = 0;
};

// What a folder chooser shows.
struct FolderRequest {
    std::string prompt;  // the button title
    std::string message; // the text above the list
    std::filesystem::path startFolder;
};

// A modal folder-only chooser of one folder.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;

    // The chosen folder, or none when the user cancels.
    virtual std::optional<std::filesystem::path> chooseFolder(const FolderRequest& request) = 0;
};

// Remembered access to a folder across runs.
class Bookmarks {
public:
    virtual ~Bookmarks() = default;

    // None when no bookmark can be made.
    virtual std::optional<Bytes> make(const std::filesystem::path& folder) = 0;
    // None when the bookmark no longer resolves.
    virtual std::optional<std::filesystem::path> resolve(const Bytes& bookmark) = 0;
    // False when access is refused.
    virtual bool startAccess(const std::filesystem::path& location) = 0;
    virtual void stopAccess(const std::filesystem::path& location) = 0;
};

// Bookmarks where there is no sandbox: the absolute path as bytes; resolving fails when the
// folder is gone; access always starts.
class PathBookmarks final : public Bookmarks {
public:
    std::optional<Bytes> make(const std::filesystem::path& folder) override;
    std::optional<std::filesystem::path> resolve(const Bytes& bookmark) override;
    bool startAccess(const std::filesystem::path&) override { return true; }
    void stopAccess(const std::filesystem::path&) override {}
};

// A running repeating timer; destroying it stops it.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    virtual void stop() = 0;
};

// The main thread's queue. All library state lives on the main thread.
class MainQueue {
public:
    virtual ~MainQueue() = default;

    // Runs work later on the main thread. May be called from any thread.
    virtual void post(std::function<void()> work) = 0;
    // Calls tick on the main thread every interval seconds, the first time one interval from now.
    virtual std::unique_ptr<RepeatingTimer> startRepeatingTimer(double seconds,
                                                                std::function<void()> tick) = 0;
};

// Runs jobs off the main thread, on worker threads started once for the process.
class BackgroundWork {
public:
    virtual ~BackgroundWork() = default;

    // Runs job on a worker thread (a test version may run it elsewhere, see test_ports.h).
    virtual void start(std::function<void()> job) = 0;
    // Runs housekeeping that no result waits for, such as clearing what an interrupted run left
    // on a card, on a worker thread.
    virtual void startHousekeeping(std::function<void()> job) = 0;
    // Runs task on the calling thread and on up to width − 1 worker threads at once; returns
    // when every run has returned. The runs share their items and take them until none is left,
    // so the result is the same however many threads join (WorkerPool::parallel). Rethrows the
    // first failure.
    virtual void parallel(std::size_t width, const std::function<void()>& task) = 0;
};

// Runs job in the background and hands its result, or the text of what it threw, to done on
// the main queue. Job and done must not share unsynchronised state.
template <class T>
void runInBackground(BackgroundWork& work, MainQueue& main, std::function<T()> job,
                     Completion<T> done) {
    work.start([&main, job = std::move(job), done = std::move(done)]() mutable {
        auto result = std::make_shared<Result<T>>(captureResult(job));
        main.post([done = std::move(done), result] { done(std::move(*result)); });
    });
}

// The services a RolandLibrary is built with. All must outlive the library.
struct LibraryServices {
    Preferences& preferences;
    StandardFolders& folders;
    FolderChooser& folderChooser;
    Bookmarks& bookmarks;
    MainQueue& mainQueue;
    BackgroundWork& background;
};

// Where the card chooser starts: the first existing of /Volumes, /run/media/<user> and
// /media/<user>, else the home folder.
std::filesystem::path removableMediaFolder(const StandardFolders& folders);

} // namespace padwright
