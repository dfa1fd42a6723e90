// Opening a card behind a slow card reader: the card is served through a FUSE view
// (padwright_slow_card) that waits before each request and answers one at a time, 0.5 ms and
// 1.5 ms per request. The open in the background is set next to a reader that only lists the
// same folders and opens and reads the same files, and the main thread's longest busy stretch
// during the open (what the window would be frozen for) next to the 0.1 s it may take at most;
// on the threads the load picks, and on one.
//
// Where FUSE cannot mount (no /dev/fuse, no fusermount3, no permission), it says so and skips.
#include "bench_support.h"
#include "synthetic_card.h"

#include "library/roland_library.h"
#include "library/test_ports.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace padwright::bench {
namespace {

namespace fs = std::filesystem;

// The longest the window may stop answering during an open.
constexpr double kLongestStall = 0.1;

// The slow view of a folder, mounted for the life of the object.
class SlowMount {
public:
    SlowMount(const fs::path& program, const fs::path& source, const fs::path& mountPoint, long microseconds)
        : mountPoint_(mountPoint) {
        fs::create_directories(mountPoint);
        const std::string delay = std::to_string(microseconds);
        std::vector<std::string> arguments{program.string(), source.string(), mountPoint.string(), delay};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&child_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + program.string());
        // Mounted once the folder is on another device than its parent.
        const auto start = Clock::now();
        while (secondsSince(start) < 10) {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                child_ = -1;
                throw std::runtime_error("FUSE could not mount the slow card view (see the message above)");
            }
            struct stat inside {}, parent {};
            if (::stat(mountPoint.c_str(), &inside) == 0 && ::stat(mountPoint.parent_path().c_str(), &parent) == 0 &&
                inside.st_dev != parent.st_dev)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        unmount();
        throw std::runtime_error("the slow card view did not appear within 10 s");
    }
    SlowMount(const SlowMount&) = delete;
    SlowMount& operator=(const SlowMount&) = delete;
    ~SlowMount() { unmount(); }

private:
    void unmount() {
        if (child_ < 0)
            return;
        const std::string command = "fusermount3 -u -z '" + mountPoint_.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            ::kill(child_, SIGTERM);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

    fs::path mountPoint_;
    pid_t child_ = -1;
};

// The entries of a folder opened relative to at (or by path when at is AT_FDCWD), as the
// listing gives them; the folder stays open in *kept.
std::vector<std::string> listFolder(int at, const std::string& name, int* kept) {
    std::vector<std::string> names;
    *kept = -1;
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
            names.emplace_back(entryName);
    }
    *kept = ::dup(::dirfd(dir));
    ::closedir(dir);
    return names;
}

// What an open cannot do without: list KIT, WAVE/PRM and each bank folder, and open and read
// every .spd file in them and the tag list, on the load's number of threads; nothing parsed,
// nothing asked of a file but its bytes.
std::size_t readPlainly(const fs::path& root) {
    struct File {
        int folder;
        std::string name;
    };
    std::vector<File> files;
    std::vector<int> folders;
    int kit = -1;
    for (std::string& name : listFolder(AT_FDCWD, (root / "KIT").string(), &kit))
        if (name.ends_with(".spd"))
            files.push_back({kit, std::move(name)});
    int prm = -1;
    const std::vector<std::string> banks = listFolder(AT_FDCWD, (root / "WAVE" / "PRM").string(), &prm);
    folders = {kit, prm};
    for (const std::string& bankName : banks) {
        int bank = -1;
        for (std::string& name : listFolder(prm, bankName, &bank))
            if (name.ends_with(".spd"))
                files.push_back({bank, std::move(name)});
        folders.push_back(bank);
    }
    int system = -1;
    listFolder(AT_FDCWD, (root / "SYSTEM").string(), &system);
    folders.push_back(system);
    files.push_back({system, "tag_list.spd"});

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> bytes{0};
    auto work = [&] {
        std::vector<char> buffer(64u << 10);
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
            const int fd = ::openat(files[i].folder, files[i].name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
                bytes += static_cast<std::size_t>(n);
                if (static_cast<std::size_t>(n) < buffer.size())
                    break;
            }
            ::close(fd);
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < RolandLibrary::loadThreadCount(files.size()); ++t)
        helpers.emplace_back(work);
    work();
    for (auto& helper : helpers)
        helper.join();
    for (int fd : folders)
        if (fd >= 0)
            ::close(fd);
    return bytes;
}

// Runs the benchmark's body with the load's threads limited to threads (0: as the load picks).
template <class Body>
auto onThreads(std::size_t threads, Body body) {
    return [threads, body](benchmark::State& state) {
        RolandLibrary::setLoadThreadLimit(threads);
        body(state);
        RolandLibrary::setLoadThreadLimit(0);
    };
}

void registerSlowCard(const BenchCard& card, const fs::path& program, const fs::path& scratch) {
    const fs::path below = fs::relative(card.root(), card.folder());
    for (const auto& [label, microseconds] : {std::pair{"0.5ms", 500L}, std::pair{"1.5ms", 1500L}}) {
        const fs::path mountPoint = scratch / (std::string("card-") + label);
        for (const auto& [suffix, threads] : {std::pair{"", std::size_t{0}}, std::pair{"_one_thread", std::size_t{1}}}) {
            const std::string name = std::string("SlowCard/") + label + "/";
            // The open as the window starts it: in the background, replacing an open card, with
            // the main thread running its queue meanwhile. The longest stretch it runs one item
            // is how long the window would not answer.
            benchmark::RegisterBenchmark((name + "open" + suffix).c_str(),
                                         onThreads(threads, [&card, program, mountPoint, microseconds](benchmark::State& state) {
                TempFolder folders;
                TestPlatform platform(folders.path(), TestBackgroundWork::Mode::threaded);
                RolandLibrary library(platform.services());
                library.load(card.folder());
                SlowMount mount(program, card.folder(), mountPoint, microseconds);
                double longest = 0;
                for (auto _ : state) {
                    const auto start = Clock::now();
                    library.startOpen(mountPoint);
                    while (library.isOpening()) {
                        const auto turn = Clock::now();
                        platform.mainQueue.pump();
                        longest = std::max(longest, secondsSince(turn));
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    state.SetIterationTime(secondsSince(start));
                    if (library.lastError())
                        throw std::runtime_error(*library.lastError());
                }
                platform.background.join();
                state.counters["main_thread_longest"] = longest;
                state.counters["stall_limit"] = kLongestStall;
            }))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

            benchmark::RegisterBenchmark((name + "reader" + suffix).c_str(),
                                         onThreads(threads, [&card, program, mountPoint, microseconds, below](benchmark::State& state) {
                SlowMount mount(program, card.folder(), mountPoint, microseconds);
                for (auto _ : state) {
                    const auto start = Clock::now();
                    benchmark::DoNotOptimize(readPlainly(mountPoint / below));
                    state.SetIterationTime(secondsSince(start));
                }
            }))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        }
    }
}

// Whether a FUSE view can be mounted here at all; the reason when not.
std::optional<std::string> cannotMount(const fs::path& program, const fs::path& scratch) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return "no usable /dev/fuse";
    if (std::system("command -v fusermount3 >/dev/null 2>&1") != 0)
        return "fusermount3 is not installed";
    try {
        fs::create_directories(scratch / "source");
        SlowMount probe(program, scratch / "source", scratch / "probe", 0);
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::nullopt;
}

} // namespace
} // namespace padwright::bench

int main(int argc, char** argv) {
    using namespace padwright::bench;
    using Unit = Comparison::Unit;
    BenchCard card(argc, argv);
    const fs::path program = fs::canonical("/proc/self/exe").parent_path() / "padwright_slow_card";
    padwright::TempFolder scratch;
    if (auto reason = cannotMount(program, scratch.path())) {
        std::cout << "slow card benchmark skipped: " << *reason << "\n";
        return 0;
    }
    registerSlowCard(card, program, scratch.path());
    printLoadThreads(card);
    std::vector<Comparison> comparisons;
    for (const std::string label : {"0.5ms", "1.5ms"}) {
        for (const std::string suffix : {"", "_one_thread"}) {
            const std::string run = "SlowCard/" + label + "/open" + suffix;
            const std::string figure = "Slow card " + label + (suffix.empty() ? "" : ", one thread");
            comparisons.push_back({figure + ": open", run, "time", "plain reader",
                                   "SlowCard/" + label + "/reader" + suffix, "time", Unit::seconds, 1.1, false});
            comparisons.push_back({figure + ": window's longest stall", run, "main_thread_longest", "limit", run,
                                   "stall_limit", Unit::seconds, 1.0, false});
        }
    }
    return runBenchmarks(argc, argv, comparisons);
}
