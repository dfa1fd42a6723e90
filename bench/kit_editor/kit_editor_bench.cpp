// The kit editor on a full card next to the same editor on a card of three kits: switching to
// another kit, and one pad edit until the editor shows it, must not depend on the size of the
// card. A slider drag of 100 value changes must make exactly one library commit, and each of its
// frames must stay under 2 ms. Runs on the offscreen platform.
#include "bench_support.h"
#include "synthetic_card.h"

#include "app/sample_player.h"
#include "kit_editor/kit_editor_view.h"
#include "kit_editor/throttled_slider.h"
#include "library/roland_library.h"
#include "library/test_ports.h"

#include <QApplication>
#include <QSlider>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace padwright::bench {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A library on the plain ports with a card open, and the editor of its first kit on screen.
struct EditorOnCard {
    explicit EditorOnCard(const std::filesystem::path& folder)
        : platform(scratch.path()), library(std::make_unique<RolandLibrary>(platform.services())) {
        library->load(folder);
        for (const Kit& kit : library->kits()) {
            kitSlots.push_back(kit.slot);
            if (kitSlots.size() == 3)
                break;
        }
        if (kitSlots.empty())
            throw std::runtime_error("the card has no kit");
        library->setSelectedKitSlot(kitSlots.front());
        // Inside a plain window, as in the main window's column (a window of its own would pass
        // every change of its minimum size to the platform).
        window.resize(700, 1000);
        editor = new KitEditorView(*library, player, kitSlots.front(), &window);
        editor->resize(700, 1000);
        window.show();
        settle();
        // One pass over the kits first, so neither card is measured with cold caches.
        for (std::int64_t slot : kitSlots) {
            editor->setKitSlot(slot);
            settle();
        }
        editor->setKitSlot(kitSlots.front());
        settle();
    }

    // What the window does between two user events: handle the posted events and paint, and
    // close the undo group of the event.
    void settle() {
        QCoreApplication::processEvents();
        library->undoManager().endGroup();
    }

    TempFolder scratch;
    TestPlatform platform;
    std::unique_ptr<RolandLibrary> library;
    SamplePlayer player;
    QWidget window;
    KitEditorView* editor = nullptr; // owned by window
    std::vector<std::int64_t> kitSlots; // the first three kits, switched between
};

// The sounds the pad edit alternates between: the card's first two samples.
std::vector<std::int64_t> editSounds(const RolandLibrary& library) {
    const auto& waves = library.waves();
    if (waves.size() < 2)
        throw std::runtime_error("the card has fewer than two samples");
    return {waves[0].globalIndex(), waves[1].globalIndex()};
}

// A card of the full card's first three kits, the samples they use and the two sounds the pad
// edit sets, file for file: the editor shows the same texts on both cards.
std::filesystem::path writeThreeKitCard(const std::filesystem::path& fullRoot,
                                        const RolandLibrary& full, const std::filesystem::path& volume) {
    namespace fs = std::filesystem;
    const fs::path root = volume / "Roland" / "SPD-SX";
    for (const char* folder : {"KIT", "WAVE/PRM", "WAVE/DATA", "SYSTEM"})
        fs::create_directories(root / folder);
    fs::copy_file(fullRoot / "SYSTEM" / "tag_list.spd", root / "SYSTEM" / "tag_list.spd");
    std::vector<std::int64_t> sounds = editSounds(full);
    for (std::size_t i = 0; i < 3 && i < full.kits().size(); ++i) {
        const Kit& kit = full.kits()[i];
        char name[32];
        std::snprintf(name, sizeof name, "kit%03lld.spd", static_cast<long long>(kit.slot));
        fs::copy_file(fullRoot / "KIT" / name, root / "KIT" / name);
        for (const Pad& pad : kit.pads())
            sounds.insert(sounds.end(), {pad.wave(), pad.subWave()});
    }
    for (std::int64_t sound : sounds) {
        const Wave* wave = full.findWave(sound);
        if (!wave)
            continue;
        char bank[8], file[16];
        std::snprintf(bank, sizeof bank, "%02lld", static_cast<long long>(wave->bank));
        std::snprintf(file, sizeof file, "%02lld.spd", static_cast<long long>(wave->fileNumber));
        fs::create_directories(root / "WAVE" / "PRM" / bank);
        fs::copy_file(fullRoot / "WAVE" / "PRM" / bank / file, root / "WAVE" / "PRM" / bank / file,
                      fs::copy_options::skip_existing);
    }
    return root;
}

// Figures the table reports against a fixed budget rather than against another run.
struct Budgets {
    double padEditSeconds = 0; // over every repetition
    std::int64_t padEdits = 0;
    double worstFrame = 0; // seconds, the slowest of every repetition
    double frameSeconds = 0;
    double frames = 0;
    std::int64_t commits = 0;
    std::int64_t drags = 0;
    bool ran = false;
};
Budgets budgets;

void registerSwitch(const char* name, EditorOnCard& bench) {
    benchmark::RegisterBenchmark(name, [&bench](benchmark::State& state) {
        std::size_t next = 0;
        for (auto _ : state) {
            next = (next + 1) % bench.kitSlots.size();
            const auto start = Clock::now();
            bench.editor->setKitSlot(bench.kitSlots[next]);
            bench.settle();
            state.SetIterationTime(secondsSince(start));
        }
    })->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void registerPadEdit(const char* name, EditorOnCard& bench, bool full) {
    benchmark::RegisterBenchmark(name, [&bench, full](benchmark::State& state) {
        const std::int64_t slot = bench.editor->kitSlot();
        const std::vector<std::int64_t> sounds = editSounds(*bench.library);
        double total = 0;
        std::int64_t count = 0;
        for (auto _ : state) {
            const std::int64_t sound = sounds[static_cast<std::size_t>(count % 2)];
            const auto start = Clock::now();
            bench.library->setPadWave(slot, 4, sound);
            bench.settle();
            const double seconds = secondsSince(start);
            state.SetIterationTime(seconds);
            total += seconds;
            ++count;
        }
        if (full) {
            budgets.padEditSeconds += total;
            budgets.padEdits += count;
        }
    })->UseManualTime()->Unit(benchmark::kMicrosecond);
}

// One drag of the kit volume over 100 values; the library's kit notifications are the commits.
void registerSliderDrag(EditorOnCard& bench) {
    benchmark::RegisterBenchmark("Slider/drag_100_values", [&bench](benchmark::State& state) {
        int commits = 0;
        Subscription counter = bench.library->subscribe([&commits](const Change& change) {
            if (change.field == Field::kits)
                ++commits;
        });
        QSlider& slider = *bench.editor->volumeSlider()->slider();
        double worst = 0, frames = 0, frameTotal = 0;
        std::int64_t drags = 0;
        for (auto _ : state) {
            const auto start = Clock::now();
            slider.setSliderDown(true);
            // Away from the stored value, so every drag changes it.
            const bool up = bench.library->findKit(bench.editor->kitSlot())->level() < 50;
            for (int step = 1; step <= 100; ++step) {
                const auto frame = Clock::now();
                slider.setSliderPosition((up ? step : 100 - step) * 80);
                QCoreApplication::processEvents();
                const double seconds = secondsSince(frame);
                worst = std::max(worst, seconds);
                frameTotal += seconds;
                ++frames;
            }
            slider.setSliderDown(false);
            bench.settle();
            state.SetIterationTime(secondsSince(start));
            ++drags;
        }
        state.counters["commits"] = benchmark::Counter(commits, benchmark::Counter::kAvgIterations);
        state.counters["worst_frame"] = worst;
        budgets.worstFrame = std::max(budgets.worstFrame, worst);
        budgets.frameSeconds += frameTotal;
        budgets.frames += frames;
        budgets.commits += commits;
        budgets.drags += drags;
        budgets.ran = true;
    })->UseManualTime()->Unit(benchmark::kMillisecond);
}

std::string milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    return text;
}

void printBudgetRows() {
    if (!budgets.ran)
        return;
    auto row = [](const std::string& figure, const std::string& measured, const std::string& budget,
                  double ratio, const std::string& target, bool met) {
        std::printf("| %s | %s | %s | %.2f× | %s | %s |\n", figure.c_str(), measured.c_str(),
                    budget.c_str(), ratio, target.c_str(), met ? "met" : "missed");
    };
    const double padEdit = budgets.padEdits > 0 ? budgets.padEditSeconds / static_cast<double>(budgets.padEdits) : 0;
    row("Kit editor: pad edit, full card", milliseconds(padEdit), "budget 2.000 ms", padEdit / 0.002,
        "≤ 1.00×", padEdit <= 0.002);
    const double meanFrame = budgets.frames > 0 ? budgets.frameSeconds / budgets.frames : 0;
    const double commitsPerDrag =
        budgets.drags > 0 ? static_cast<double>(budgets.commits) / static_cast<double>(budgets.drags) : 0;
    row("Kit editor: slider drag, worst frame", milliseconds(budgets.worstFrame),
        "budget 2.000 ms (mean " + milliseconds(meanFrame) + ")", budgets.worstFrame / 0.002,
        "≤ 1.00×", budgets.worstFrame <= 0.002);
    char commits[32];
    std::snprintf(commits, sizeof commits, "%.2f", commitsPerDrag);
    row("Kit editor: slider drag, library commits", commits, "per drag of 100 values", commitsPerDrag,
        "= 1", commitsPerDrag == 1.0);
    std::fflush(stdout);
}

} // namespace
} // namespace padwright::bench

int main(int argc, char** argv) {
    using namespace padwright::bench;
    using Unit = Comparison::Unit;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    BenchCard card(argc, argv);
    EditorOnCard full(card.folder());
    padwright::TempFolder threeKitFolder;
    writeThreeKitCard(card.root(), *full.library, threeKitFolder.path());
    EditorOnCard threeKits(threeKitFolder.path());
    std::cout << "kits: " << full.library->kits().size() << " and " << threeKits.library->kits().size()
              << ", samples: " << full.library->waves().size() << " and "
              << threeKits.library->waves().size() << "\n";

    registerSwitch("Switch/full_card", full);
    registerSwitch("Switch/three_kits", threeKits);
    registerPadEdit("PadEdit/full_card", full, true);
    registerPadEdit("PadEdit/three_kits", threeKits, false);
    registerSliderDrag(full);

    const int result = runBenchmarks(
        argc, argv,
        {
            {"Kit editor: switch kit", "Switch/full_card", "time", "3-kit card", "Switch/three_kits",
             "time", Unit::seconds, 1.2, false},
            {"Kit editor: pad edit shown", "PadEdit/full_card", "time", "3-kit card",
             "PadEdit/three_kits", "time", Unit::seconds, 1.2, false},
        });
    printBudgetRows();
    return result;
}
