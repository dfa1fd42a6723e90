// Memory: the resident memory a load of the full card adds to a fresh process, next to the
// card's parameter bytes on disk. Each measurement runs this program again as a child, so it
// starts from a clean baseline.
#include "bench_support.h"
#include "synthetic_card.h"

#include "library/roland_library.h"
#include "library/test_ports.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// One program plays two parts. As the parent it registers a benchmark whose iterations each start
// the same executable with a flag naming the card folder, and reads one line of figures from the
// child through a pipe. As the child it loads the card once, prints that line and exits. The
// fields measureOpen prints and runChild parses must stay in the same order.
extern char** environ;

namespace padwright::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kChildFlag = "--measure-open=";

// VmRSS and VmHWM of this process, in bytes.
struct Resident {
    double now = 0;
    double peak = 0;
};

Resident resident() {
    std::ifstream status("/proc/self/status");
    Resident r;
    for (std::string line; std::getline(status, line);) {
        // Cuts the key off; stod then skips the blanks and stops at the unit, so "VmRSS: 2048 kB"
        // gives 2048 * 1024 = 2097152 bytes.
        auto kilobytes = [&](std::string_view key) { return std::stod(line.substr(key.size())) * 1024; };
        if (line.starts_with("VmRSS:"))
            r.now = kilobytes("VmRSS:");
        else if (line.starts_with("VmHWM:"))
            r.peak = kilobytes("VmHWM:");
    }
    return r;
}

// The child: opens the card and prints its baseline, then its resident and peak memory.
int measureOpen(const fs::path& folder) {
    TempFolder scratch;
    TestPlatform platform(scratch.path());
    RolandLibrary library(platform.services());
    // Taken once the platform and the library exist, so their own memory belongs to the baseline
    // and not to the load.
    const Resident before = resident();
    library.load(folder);
    const Resident after = resident();
    std::printf("%.0f %.0f %.0f %zu\n", before.now, after.now, after.peak, library.waves().size());
    return 0;
}

Resident runChild(const fs::path& folder) {
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string flag = std::string(kChildFlag) + folder.string();
    // The pointers lead into program and flag, so both strings must outlive the spawn call.
    char* arguments[] = {program.data(), flag.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start the measuring child");
    }
    // Reads to end of file, which comes only when no process holds the write end; the parent had
    // to close its own copy first or this loop would never finish.
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::istringstream fields(text);
    double baseline = 0, now = 0, peak = 0, waves = 0;
    // A missing field fails the run just as a signal or a nonzero exit status does.
    if (!(fields >> baseline >> now >> peak >> waves) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the measuring child failed");
    // Growth over the baseline: 10 MB before, 25 MB after and a 30 MB peak give 15 and 20.
    return {now - baseline, peak - baseline};
}

double parameterBytes(const fs::path& root) {
    double total = 0;
    for (const fs::path& file : parameterFiles(root))
        total += static_cast<double>(fs::file_size(file));
    return total;
}

void registerMemory(const BenchCard& card) {
    benchmark::RegisterBenchmark("Memory/open", [&card](benchmark::State& state) {
        Resident added;
        double runs = 0;
        for (auto _ : state) {
            const Resident r = runChild(card.folder());
            added.now += r.now;
            added.peak += r.peak;
            ++runs;
        }
        // The sums become means per child.
        state.counters["resident_added"] = added.now / runs;
        state.counters["peak_added"] = added.peak / runs;
        state.counters["disk_bytes"] = parameterBytes(card.root());
    })->Iterations(3)->Unit(benchmark::kMillisecond);
}

} // namespace
} // namespace padwright::bench

int main(int argc, char** argv) {
    using namespace padwright::bench;
    using Unit = Comparison::Unit;
    // Decided before any benchmark setup, since the child's standard output must begin with the
    // figures.
    if (argc == 2 && std::string_view(argv[1]).starts_with(kChildFlag))
        return measureOpen(std::string(argv[1] + kChildFlag.size()));
    BenchCard card(argc, argv);
    registerMemory(card);
    return runBenchmarks(argc, argv,
                         {
                             {"Memory: peak after open", "Memory/open", "peak_added", "parameter bytes on disk",
                              "Memory/open", "disk_bytes", Unit::bytes, 3.0, false},
                             {"Memory: resident after open", "Memory/open", "resident_added",
                              "parameter bytes on disk", "Memory/open", "disk_bytes", Unit::bytes, 3.0, false},
                         });
}
