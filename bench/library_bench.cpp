// Open, Save and Browse on a full card, each next to its floor: reading the same files' bytes,
// writing the same files atomically, decoding every sample's name once.
#include "bench_support.h"
#include "synthetic_card.h"

#include "library/file_ops.h"
#include "library/roland_library.h"
#include "library/test_ports.h"
#include "library/wave_list_filter.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace padwright::bench {
namespace {

namespace fs = std::filesystem;

// A library on the plain ports, its folders in a scratch folder of its own.
struct BenchLibrary {
    explicit BenchLibrary(TestBackgroundWork::Mode mode = TestBackgroundWork::Mode::inlined)
        : platform(scratch.path(), mode),
          library(std::make_unique<RolandLibrary>(platform.services())) {}

    TempFolder scratch;
    TestPlatform platform;
    std::unique_ptr<RolandLibrary> library;
};

std::vector<fs::path> listed(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    return entries;
}

std::string readBytes(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + file.string());
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(done + 4096);
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

// What a load cannot do without: list the folders it lists and read every file it reads, on
// as many threads as it uses, keeping the bytes. No parsing.
std::size_t readFloor(const fs::path& root) {
    std::vector<fs::path> files = listed(root / "KIT");
    for (const fs::path& bank : listed(root / "WAVE" / "PRM"))
        for (fs::path& file : listed(bank))
            files.push_back(std::move(file));
    files.push_back(root / "SYSTEM" / "tag_list.spd");

    std::vector<std::string> contents(files.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < files.size();)
            contents[i] = readBytes(files[i]);
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < RolandLibrary::loadThreadCount(files.size()); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return contents.size();
}

void registerOpen(const BenchCard& card) {
    benchmark::RegisterBenchmark("Open/load", [&card](benchmark::State& state) {
        for (auto _ : state) {
            BenchLibrary bench;
            const auto start = Clock::now();
            bench.library->load(card.folder());
            state.SetIterationTime(secondsSince(start));
            if (bench.library->waves().empty())
                state.SkipWithError("the card has no samples");
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("Open/read_floor", [&card](benchmark::State& state) {
        for (auto _ : state) {
            const auto start = Clock::now();
            const std::size_t files = readFloor(card.root());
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

void registerSave(const BenchCard& card) {
    benchmark::RegisterBenchmark("Save/whole", [&card](benchmark::State& state) {
        BenchLibrary bench(TestBackgroundWork::Mode::manual);
        RolandLibrary& library = *bench.library;
        library.setBackupBeforeSaveEnabled(false);
        library.load(card.folder());
        const std::int64_t slot = savedKitSlot(library);
        SaveTimes total;
        int iteration = 0;
        for (auto _ : state) {
            makeKitDirty(library, slot, iteration++);
            const SaveTimes times = saveOnce(bench);
            total.snapshot += times.snapshot;
            total.apply += times.apply;
            state.SetIterationTime(times.whole());
        }
        using benchmark::Counter;
        state.counters["main_thread"] = Counter(total.snapshot + total.apply, Counter::kAvgIterations);
        state.counters["snapshot"] = Counter(total.snapshot, Counter::kAvgIterations);
        state.counters["apply"] = Counter(total.apply, Counter::kAvgIterations);
    })->UseManualTime()->Unit(benchmark::kMillisecond);

    // The same four files a save of one kit writes, with the same atomic write.
    benchmark::RegisterBenchmark("Save/write_floor", [&card](benchmark::State& state) {
        BenchLibrary bench(TestBackgroundWork::Mode::manual);
        RolandLibrary& library = *bench.library;
        library.setBackupBeforeSaveEnabled(false);
        library.load(card.folder());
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
            const auto start = Clock::now();
            for (const auto& [file, bytes] : files)
                fileops::writeAtomically(file, bytes, root);
            state.SetIterationTime(secondsSince(start));
        }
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
    std::cout << "load threads: "
              << padwright::RolandLibrary::loadThreadCount(parameterFiles(card.root()).size()) << "\n";
    return runBenchmarks(
        argc, argv,
        {
            {"Open", "Open/load", "time", "read floor", "Open/read_floor", "time", Unit::seconds, 1.25, false},
            {"Save", "Save/whole", "time", "write floor", "Save/write_floor", "time", Unit::seconds, 1.5, false},
            {"Save: main thread busy", "Save/whole", "main_thread", "of the save", "Save/whole", "time",
             Unit::seconds, 0.02, false},
            {"Browse: one-letter search", "Browse/search_one_letter", "time", "decoding names",
             "Browse/decode_names", "time", Unit::seconds, 3.0, false},
            {"Browse: tag filter", "Browse/tag_filter", "time", "decoding names", "Browse/decode_names", "time",
             Unit::seconds, 3.0, false},
        });
}
