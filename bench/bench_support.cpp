/*
 * Supplies the benchmark programs with a card to measure and a run that ends in a table of ratios.
 * BenchCard takes its own options out of argv and settles on a card root, so it has to be built
 * before runBenchmarks hands the remaining arguments to Google Benchmark. During the run the
 * reporter adds up times and counters under each benchmark's name. Once the run is over it
 * averages them and sets each Comparison's value against its reference.
 */
#include "bench_support.h"

#include "library/roland_library.h"
#include "synthetic_card.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace padwright::bench {

namespace fs = std::filesystem;

void printLoadThreads(const BenchCard& card) {
    std::cout << "load threads: " << RolandLibrary::loadThreadCount(parameterFiles(card.root()).size()) << "\n";
}

BenchCard::BenchCard(int& argc, char** argv) {
    std::optional<fs::path> given;
    bool small = false;
    // Arguments that are not taken move down over the gaps; kept starts at 1 so the program name
    // stays. With "prog --small --x", "--x" moves to index 1 and argc becomes 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--card="))
            given = fs::path(std::string(arg.substr(7)));
        else if (arg == "--small")
            small = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;

    if (given) {
        folder_ = *given;
    } else {
        folder_ = temporary_.emplace().path();
        writeSyntheticCard(folder_, small ? CardShape::small() : CardShape::full());
    }
    // If this finds no root and the constructor throws, temporary_ is already built, so a
    // generated folder is still cleaned up.
    auto root = RolandLibrary::findCardRoot(folder_);
    if (!root)
        throw std::runtime_error("no card below " + folder_.string());
    root_ = *root;
}

namespace {

std::string formatValue(double value, Comparison::Unit unit) {
    char buffer[64];
    switch (unit) {
    case Comparison::Unit::bytesPerSecond:
        std::snprintf(buffer, sizeof buffer, "%.0f MB/s", value / 1e6);
        break;
    case Comparison::Unit::bytes:
        std::snprintf(buffer, sizeof buffer, "%.1f MB", value / 1e6);
        break;
    // Precision follows size: 0.0123 s prints as "12.3 ms", 0.0005 s as "0.50 ms" and 0.00005 s as
    // "50.0 µs".
    case Comparison::Unit::seconds:
        if (value >= 1e-2)
            std::snprintf(buffer, sizeof buffer, "%.1f ms", value * 1e3);
        else if (value >= 1e-4)
            std::snprintf(buffer, sizeof buffer, "%.2f ms", value * 1e3);
        else
            std::snprintf(buffer, sizeof buffer, "%.1f µs", value * 1e6);
        break;
    }
    return buffer;
}

// The console output, plus the comparison rows once every benchmark has run.
class ComparisonReporter final : public benchmark::ConsoleReporter {
public:
    explicit ComparisonReporter(std::vector<Comparison> comparisons)
        : comparisons_(std::move(comparisons)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows such as mean and median would count the same repetitions twice, and
            // zero iterations would divide by zero below.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            // function_name leaves out suffixes such as "/manual_time", so Comparison::run must
            // equal the registered name. Runs that differ only in such suffixes share one entry.
            Seen& seen = seen_[run.run_name.function_name];
            const double iterations = static_cast<double>(run.iterations);
            seen.values["time"] += run.real_accumulated_time / iterations;
            for (const auto& [name, counter] : run.counters)
                seen.values[name == "bytes_per_second" ? "rate" : name] += counter.value;
            ++seen.repetitions;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        out << "\n| figure | measured | reference | ratio | target | |\n|---|---|---|---|---|---|\n";
        for (const Comparison& c : comparisons_) {
            auto value = valueOf(c.run, c.value);
            auto reference = valueOf(c.referenceRun, c.referenceValue);
            // A benchmark left out by a filter, or a value it never reported, gives no number; a
            // zero reference would make the ratio meaningless.
            if (!value || !reference || *reference == 0) {
                out << "| " << c.figure << " | not run | | | | |\n";
                continue;
            }
            const double ratio = *value / *reference;
            // With limit 1.2 and atLeast false, 1.1 is met and 1.3 is missed.
            const bool met = c.atLeast ? ratio >= c.limit : ratio <= c.limit;
            char ratioText[32], target[32];
            // Two times from the same run read as a share of it, so 0.25 prints as "25.00 %"
            // instead of "0.25×".
            if (c.unit == Comparison::Unit::seconds && c.run == c.referenceRun)
                std::snprintf(ratioText, sizeof ratioText, "%.2f %%", ratio * 100);
            else
                std::snprintf(ratioText, sizeof ratioText, "%.2f×", ratio);
            if (c.unit == Comparison::Unit::seconds && c.run == c.referenceRun)
                std::snprintf(target, sizeof target, "%s %.0f %%", c.atLeast ? "≥" : "≤", c.limit * 100);
            else
                std::snprintf(target, sizeof target, "%s %.2f×", c.atLeast ? "≥" : "≤", c.limit);
            out << "| " << c.figure << " | " << formatValue(*value, c.unit) << " | " << c.referenceLabel
                << " " << formatValue(*reference, c.unit) << " | " << ratioText << " | " << target
                << " | " << (met ? "met" : "missed") << " |\n";
        }
        out.flush();
    }

private:
    struct Seen {
        std::map<std::string, double> values; // summed over repetitions
        int repetitions = 0;
    };

    std::optional<double> valueOf(const std::string& run, const std::string& value) const {
        auto seen = seen_.find(run);
        if (seen == seen_.end())
            return std::nullopt;
        auto found = seen->second.values.find(value);
        if (found == seen->second.values.end())
            return std::nullopt;
        // Repetitions of 2, 4 and 6 ms give 4 ms. An entry exists only once a run has been
        // counted, so the divisor is at least 1.
        return found->second / seen->second.repetitions;
    }

    std::vector<Comparison> comparisons_;
    std::map<std::string, Seen> seen_;
};

} // namespace

int runBenchmarks(int argc, char** argv, std::vector<Comparison> comparisons) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ComparisonReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace padwright::bench
