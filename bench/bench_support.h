#pragma once

#include "library/roland_library.h"
#include "library/test_ports.h"
#include "temp_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What every benchmark program shares: the card it measures and the table that sets each figure
// next to its reference.
namespace padwright::bench {

// The card a program measures. --card=FOLDER names one (the folder a user would open);
// otherwise a synthetic card is generated into a temporary folder that is removed at exit,
// full-size, or small with --small (for quick runs that only check the programs work).
class BenchCard {
public:
    // Takes --card= and --small out of the arguments.
    BenchCard(int& argc, char** argv);

    // The folder given to load.
    const std::filesystem::path& folder() const noexcept { return folder_; }
    // The card root below it (the folder holding KIT, WAVE and SYSTEM).
    const std::filesystem::path& root() const noexcept { return root_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path root_;
    std::optional<TempFolder> temporary_; // the generated card, removed at exit
};

// Prints how many threads a load of the card's parameter files uses.
void printLoadThreads(const BenchCard& card);

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A library on the plain ports, its folders in a scratch folder of its own.
struct BenchLibrary {
    explicit BenchLibrary(TestBackgroundWork::Mode mode = TestBackgroundWork::Mode::inlined)
        : platform(scratch.path(), mode),
          library(std::make_unique<RolandLibrary>(platform.services())) {}

    TempFolder scratch;
    TestPlatform platform;
    std::unique_ptr<RolandLibrary> library;
};

// One figure set against its reference: the ratio of a value of one benchmark run to a value of
// another (or the same) run, with the target the ratio should meet.
struct Comparison {
    enum class Unit { bytesPerSecond, seconds, bytes };

    std::string figure;         // what is measured, e.g. "Parse"
    std::string run;            // the benchmark that measures it
    std::string value;          // "rate", "time" (per iteration) or a counter's name
    std::string referenceLabel; // what it is set against, e.g. "pugixml"
    std::string referenceRun;
    std::string referenceValue;
    Unit unit = Unit::seconds;
    double limit = 1.0;
    bool atLeast = false; // the target is ratio ≥ limit (else ratio ≤ limit)
};

// Runs the registered benchmarks with the console output as usual and then prints one table row
// per comparison: figure, value, reference, ratio, target and whether it is met.
int runBenchmarks(int argc, char** argv, std::vector<Comparison> comparisons);

} // namespace padwright::bench
