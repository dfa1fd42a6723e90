// Open, Save and Browse on a full card, each next to its floor: reading the same files' bytes
// the way the load reads them, writing the same files atomically, decoding every sample's name
// once.
#include "bench_support.h"
#include "synthetic_card.h"

#include "library/file_ops.h"
#include "library/roland_library.h"
#include "library/test_ports.h"
#include "library/wave_list_filter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace padwright::bench {
namespace {

namespace fs = std::filesystem;

// A folder listed with readdir and kept open, so its files are opened relative to it.
struct OpenFolder {
    explicit OpenFolder(const fs::path& path) : dir(::opendir(path.c_str())) {
        if (dir == nullptr)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                names.emplace_back(name);
        }
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder() {
        if (dir != nullptr)
            ::closedir(dir);
    }

    DIR* dir = nullptr;
    std::vector<std::string> names;
};

std::string readBytes(int at, const char* name) {
    const int fd = ::openat(at, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot open ") + name);
    // One read of the size the file has, and a second only when it was not all there.
    std::string bytes;
    struct stat info {};
    const std::size_t expected = ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    bytes.resize(expected + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(done + 4096);
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
        if (done == expected)
            break;
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

std::string readBytes(const fs::path& file) {
    return readBytes(AT_FDCWD, file.c_str());
}

// What a load cannot do without, done the way it reads: KIT and WAVE/PRM listed, the bank
// folders listed on the worker threads, then every file opened relative to its open folder and
// read whole on as many of the same threads as the load takes, keeping the bytes. No parsing.
std::size_t readFloor(const fs::path& root, BackgroundWork& workers) {
    std::vector<std::unique_ptr<OpenFolder>> folders;
    folders.push_back(std::make_unique<OpenFolder>(root / "KIT"));
    const OpenFolder prm(root / "WAVE" / "PRM");
    const std::size_t firstBank = folders.size();
    folders.resize(firstBank + prm.names.size());
    std::atomic<std::size_t> nextBank{0};
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    workers.parallel(std::min(cores, prm.names.size()), [&] {
        for (std::size_t b; (b = nextBank.fetch_add(1, std::memory_order_relaxed)) < prm.names.size();)
            folders[firstBank + b] = std::make_unique<OpenFolder>(root / "WAVE" / "PRM" / prm.names[b]);
    });

    struct File {
        int at;
        const char* name;
    };
    std::vector<File> files;
    for (const auto& folder : folders)
        for (const std::string& name : folder->names)
            files.push_back({::dirfd(folder->dir), name.c_str()});
    const std::string tagList = (root / "SYSTEM" / "tag_list.spd").string();
    files.push_back({AT_FDCWD, tagList.c_str()});

    std::vector<std::string> contents(files.size());
    std::atomic<std::size_t> next{0};
    workers.parallel(RolandLibrary::loadThreadCount(files.size()), [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < files.size();)
            contents[i] = readBytes(files[i].at, files[i].name);
    });
    return contents.size();
}

void registerOpen(const BenchCard& card) {
    // The open as the window waits for it; the search for leftovers it starts runs in the
    // background afterwards and is timed on its own.
    benchmark::RegisterBenchmark("Open/load", [&card](benchmark::State& state) {
        double housekeeping = 0;
        for (auto _ : state) {
            BenchLibrary bench(TestBackgroundWork::Mode::manual);
            const auto start = Clock::now();
            bench.library->load(card.folder());
            state.SetIterationTime(secondsSince(start));
            const auto housekeepingStart = Clock::now();
            bench.platform.background.runHousekeeping();
            housekeeping += secondsSince(housekeepingStart);
            if (bench.library->waves().empty())
                state.SkipWithError("the card has no samples");
        }
        state.counters["background_after"] =
            benchmark::Counter(housekeeping, benchmark::Counter::kAvgIterations);
    })->UseManualTime()->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("Open/read_floor", [&card](benchmark::State& state) {
        TestBackgroundWork workers;
        for (auto _ : state) {
            const auto start = Clock::now();
            const std::size_t files = readFloor(card.root(), workers);
            state.SetIterationTime(secondsSince(start));
            benchmark::DoNotOptimize(files);
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The kit a save writes: one in the middle of the card.
std::int64_t savedKitSlot(const RolandLibrary& library) {
    return library.kits()[library.kits().size() / 2].slot;
}

// The stages of one save.
struct SaveTimes {
    double snapshot = 0; // main thread
    double worker = 0;
    double apply = 0; // main thread
    double whole() const { return snapshot + worker + apply; }
};

// One save of one dirty kit, stage by stage on this thread: the snapshot on the main thread,
// the worker, and the result applied on the main thread.
SaveTimes saveOnce(BenchLibrary& bench) {
    RolandLibrary& library = *bench.library;
    bool ok = false;
    const auto start = Clock::now();
    library.save([&ok](Result<void> result) { ok = static_cast<bool>(result); });
    SaveTimes times;
    times.snapshot = secondsSince(start);
    const auto workerStart = Clock::now();
    if (!bench.platform.background.runNext())
        throw std::runtime_error("the save started no worker");
    times.worker = secondsSince(workerStart);
    const auto applyStart = Clock::now();
    bench.platform.mainQueue.pump();
    times.apply = secondsSince(applyStart);
    if (!ok)
        throw std::runtime_error("the save failed");
    return times;
}

void makeKitDirty(RolandLibrary& library, std::int64_t slot, int iteration) {
    library.setKitLevel(slot, iteration % 2 == 0 ? 50 : 51);
    library.undoManager().removeAllActions();
}

// The stage times of the saves, per save, as counters of the run.
void reportSaves(benchmark::State& state, const SaveTimes& total) {
    using benchmark::Counter;
    state.counters["main_thread"] = Counter(total.snapshot + total.apply, Counter::kAvgIterations);
    state.counters["snapshot"] = Counter(total.snapshot, Counter::kAvgIterations);
    state.counters["apply"] = Counter(total.apply, Counter::kAvgIterations);
}

// Opens the card as a user would before a save, backup off, and lets the background work the
// open started finish and deliver its results, as it does while the user edits.
RolandLibrary& openForSaving(BenchLibrary& bench, const BenchCard& card) {
    RolandLibrary& library = *bench.library;
    library.setBackupBeforeSaveEnabled(false);
    library.load(card.folder());
    bench.platform.background.runHousekeeping();
    bench.platform.mainQueue.pump();
    return library;
}

void addSave(benchmark::State& state, SaveTimes& total, const SaveTimes& times) {
    total.snapshot += times.snapshot;
    total.apply += times.apply;
    state.SetIterationTime(times.whole());
}

void registerSave(const BenchCard& card) {
    // The save a user makes most: open the card, change a kit, save. Each iteration opens the
    // card afresh (not timed), lets the background work the open started finish, as it does
    // while the user edits, and times the save.
    benchmark::RegisterBenchmark("Save/first_after_open", [&card](benchmark::State& state) {
        SaveTimes total;
        for (auto _ : state) {
            BenchLibrary bench(TestBackgroundWork::Mode::manual);
            RolandLibrary& library = openForSaving(bench, card);
            makeKitDirty(library, savedKitSlot(library), 0);
            addSave(state, total, saveOnce(bench));
        }
        reportSaves(state, total);
    })->UseManualTime()->Unit(benchmark::kMillisecond);

    // Every later save of the same open card, one changed kit each.
    benchmark::RegisterBenchmark("Save/later", [&card](benchmark::State& state) {
        BenchLibrary bench(TestBackgroundWork::Mode::manual);
        RolandLibrary& library = openForSaving(bench, card);
        const std::int64_t slot = savedKitSlot(library);
        makeKitDirty(library, slot, 1);
        saveOnce(bench);
        SaveTimes total;
        int iteration = 0;
        for (auto _ : state) {
            makeKitDirty(library, slot, iteration++);
            addSave(state, total, saveOnce(bench));
        }
        reportSaves(state, total);
    })->UseManualTime()->Unit(benchmark::kMillisecond);

    // The same four files a save of one kit writes, with the same atomic write: on an open card
    // (for later saves), and right after the card was opened afresh (for the first save), since
    // what the open leaves in the caches changes what the same writes cost.
    auto writeFloor = [&card](benchmark::State& state, bool afterOpen) {
        BenchLibrary bench(TestBackgroundWork::Mode::manual);
        RolandLibrary& library = openForSaving(bench, card);
        const std::int64_t slot = savedKitSlot(library);
        makeKitDirty(library, slot, 0);
        saveOnce(bench);
        const fs::path& root = card.root();
        std::vector<std::pair<fs::path, std::string>> files;
        for (const fs::path& file : {root / "KIT" / ("kit" + fileops::threeDigits(slot) + ".spd"),
                                     root / "SYSTEM" / "wavelist_name.spd", root / "SYSTEM" / "wavelist_tagnum.spd",
                                     root / "SYSTEM" / "wavelist_tagname.spd"})
            files.emplace_back(file, readBytes(file));
        for (auto _ : state) {
            std::optional<BenchLibrary> opened;
            if (afterOpen)
                openForSaving(opened.emplace(TestBackgroundWork::Mode::manual), card);
            const auto start = Clock::now();
            for (const auto& [file, bytes] : files)
                fileops::writeAtomically(file, bytes, root);
            state.SetIterationTime(secondsSince(start));
        }
    };
    benchmark::RegisterBenchmark("Save/write_floor", [writeFloor](benchmark::State& state) {
        writeFloor(state, false);
    })->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Save/write_floor_after_open", [writeFloor](benchmark::State& state) {
        writeFloor(state, true);
    })->UseManualTime()->Unit(benchmark::kMillisecond);
}

void registerBrowse(const BenchCard& card) {
    auto bench = std::make_shared<BenchLibrary>();
    bench->library->load(card.folder());
    const std::vector<Wave>& waves = bench->library->waves();

    benchmark::RegisterBenchmark("Browse/search_one_letter", [bench, &waves](benchmark::State& state) {
        std::size_t shown = 0;
        for (auto _ : state) {
            std::vector<Wave> list = filteredWaves(waves, "a", std::nullopt);
            shown = list.size();
            benchmark::DoNotOptimize(list);
        }
        state.counters["shown"] = static_cast<double>(shown);
    })->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("Browse/tag_filter", [bench, &waves](benchmark::State& state) {
        std::size_t shown = 0;
        for (auto _ : state) {
            std::vector<Wave> list = filteredWaves(waves, "", 3);
            shown = list.size();
            benchmark::DoNotOptimize(list);
        }
        state.counters["shown"] = static_cast<double>(shown);
    })->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("Browse/decode_names", [bench, &waves](benchmark::State& state) {
        for (auto _ : state) {
            for (const Wave& wave : waves) {
                std::string name = wave.name();
                benchmark::DoNotOptimize(name);
            }
        }
    })->Unit(benchmark::kMillisecond);
}

} // namespace
} // namespace padwright::bench

int main(int argc, char** argv) {
    using namespace padwright::bench;
    using Unit = Comparison::Unit;
    BenchCard card(argc, argv);
    registerOpen(card);
    registerSave(card);
    registerBrowse(card);
    printLoadThreads(card);
    return runBenchmarks(
        argc, argv,
        {
            {"Open", "Open/load", "time", "parallel readdir floor", "Open/read_floor", "time", Unit::seconds,
             1.1, false},
            {"Save: first after an open", "Save/first_after_open", "time", "write floor after an open",
             "Save/write_floor_after_open", "time", Unit::seconds, 1.3, false},
            {"Save: first after an open, main thread busy", "Save/first_after_open", "main_thread", "of the save",
             "Save/first_after_open", "time", Unit::seconds, 0.01, false},
            {"Save: later", "Save/later", "time", "write floor", "Save/write_floor", "time", Unit::seconds, 1.3,
             false},
            {"Save: later, main thread busy", "Save/later", "main_thread", "of the save", "Save/later", "time",
             Unit::seconds, 0.01, false},
            {"Browse: one-letter search", "Browse/search_one_letter", "time", "decoding names",
             "Browse/decode_names", "time", Unit::seconds, 3.0, false},
            {"Browse: tag filter", "Browse/tag_filter", "time", "decoding names", "Browse/decode_names", "time",
             Unit::seconds, 3.0, false},
        });
}
