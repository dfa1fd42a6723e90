// The browsers on a full card, each figure next to its reference: the main window's first frame
// next to the library's load of the same card, a keystroke in the sample search next to the
// filter alone, and scrolling a page and renaming a sample on the full card next to the same on
// a card of 100 samples.
#include "bench_support.h"
#include "synthetic_card.h"

#include "app/content_view.h"
#include "app/sample_player.h"
#include "browsers/browser_columns.h"
#include "browsers/wave_browser_view.h"
#include "browsers/wave_list_model.h"
#include "browsers/wave_row.h"
#include "library/roland_library.h"
#include "library/test_ports.h"
#include "library/wave_list_filter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <chrono>
#include <memory>
#include <string>

namespace padwright::bench {
namespace {

namespace fs = std::filesystem;

// Notes when a widget has been painted.
class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Runs the event loop until the watched widget has been painted.
void processUntilPainted(PaintWatch& watch) {
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs what the event loop has left to do.
void settleEvents() {
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
}

// The sample browser shown on a loaded card, as tall as a window's column.
struct ShownBrowser {
    explicit ShownBrowser(const fs::path& folder) {
        bench.library->load(folder);
        view = std::make_unique<WaveBrowserView>(*bench.library, player);
        view->resize(420, 760);
        view->show();
        settleEvents();
    }

    BenchLibrary bench;
    SamplePlayer player;
    std::unique_ptr<WaveBrowserView> view;
};

// Shows the main window with the columns on the loaded card until its first frame is painted.
void firstFrames(benchmark::State& state, const fs::path& folder, const ContentColumns& columns) {
    BenchLibrary bench;
    bench.library->load(folder);
    MemoryPreferences preferences;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto window = std::make_unique<ContentView>(*bench.library, preferences, columns);
        window->resize(1200, 800);
        PaintWatch watch;
        window->installEventFilter(&watch);
        window->show();
        processUntilPainted(watch);
        state.SetIterationTime(secondsSince(start));
        window.reset();
        QCoreApplication::processEvents();
    }
}

void registerWindow(const BenchCard& card) {
    benchmark::RegisterBenchmark("Window/first_frame", [&card](benchmark::State& state) {
        ContentColumns columns = ContentColumns::placeholders();
        columns.sidebar = makeKitSidebarColumn;
        columns.sampleBrowser = makeSampleBrowserColumn;
        columns.tagEditor = makeTagEditorSheet;
        firstFrames(state, card.folder(), columns);
    })->UseManualTime()->Unit(benchmark::kMillisecond);

    // The same window with empty columns: what the shell itself takes.
    benchmark::RegisterBenchmark("Window/first_frame_empty_columns", [&card](benchmark::State& state) {
        ContentColumns columns = ContentColumns::placeholders();
        columns.sidebar = [](RolandLibrary&, QWidget* parent) { return new QWidget(parent); };
        columns.sampleBrowser = [](RolandLibrary&, SamplePlayer&, QWidget* parent) { return new QWidget(parent); };
        firstFrames(state, card.folder(), columns);
    })->UseManualTime()->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("Window/load", [&card](benchmark::State& state) {
        BenchLibrary bench;
        for (auto _ : state)
            bench.library->load(card.folder());
    })->Unit(benchmark::kMillisecond);
}

void registerSearch(const BenchCard& card) {
    benchmark::RegisterBenchmark("Search/keystroke", [&card](benchmark::State& state) {
        ShownBrowser shown(card.folder());
        WaveBrowserView& view = *shown.view;
        // Only a paint after the shown rows changed counts.
        PaintWatch watch;
        view.list()->viewport()->installEventFilter(&watch);
        QObject::connect(&view.model(), &WaveListModel::rowsChanged, [&watch] { watch.painted = false; });
        std::size_t rows = 0;
        for (auto _ : state) {
            const auto start = Clock::now();
            view.searchField()->setText(QStringLiteral("a"));
            // Until the list has its new rows and has painted them.
            while (view.model().searchText() != "a" || !watch.painted)
                QCoreApplication::processEvents();
            state.SetIterationTime(secondsSince(start));
            rows = view.model().waves().size();
            view.setSearchText(QString());
            settleEvents();
        }
        state.counters["shown"] = static_cast<double>(rows);
    })->UseManualTime()->Unit(benchmark::kMillisecond);

    // What the keystroke computes: the shown list, kept with its keys, narrowed.
    benchmark::RegisterBenchmark("Search/narrowing_alone", [&card](benchmark::State& state) {
        BenchLibrary bench;
        bench.library->load(card.folder());
        const KeyedWaves all = keyedFilteredWaves(bench.library->waves(), "", std::nullopt);
        for (auto _ : state) {
            state.PauseTiming();
            KeyedWaves list = all;
            state.ResumeTiming();
            narrowWaves(list, "a");
            benchmark::DoNotOptimize(list);
            state.PauseTiming();
            list = {};
            state.ResumeTiming();
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Search/filter_alone", [&card](benchmark::State& state) {
        BenchLibrary bench;
        bench.library->load(card.folder());
        for (auto _ : state) {
            std::vector<Wave> list = filteredWaves(bench.library->waves(), "a", std::nullopt);
            benchmark::DoNotOptimize(list);
        }
    })->Unit(benchmark::kMillisecond);
}

// Scrolls one page at a time, back to the top at the end, and paints the list each time.
void scrollPages(benchmark::State& state, const fs::path& folder) {
    ShownBrowser shown(folder);
    WaveListView& list = *shown.view->list();
    QScrollBar& bar = *list.verticalScrollBar();
    for (auto _ : state) {
        const auto start = Clock::now();
        bar.setValue(bar.value() + bar.pageStep() > bar.maximum() ? 0 : bar.value() + bar.pageStep());
        list.viewport()->repaint();
        state.SetIterationTime(secondsSince(start));
    }
}

// Renames the first sample shown, between two names that keep it first, and paints its row.
void renameFirst(benchmark::State& state, const fs::path& folder) {
    ShownBrowser shown(folder);
    RolandLibrary& library = *shown.bench.library;
    const std::int64_t number = shown.view->model().waves().front().globalIndex();
    const std::string names[] = {" first a", " first b"};
    int turn = 0;
    for (auto _ : state) {
        const std::string& name = names[turn++ % 2];
        const auto start = Clock::now();
        library.renameWave(number, name);
        WaveRow* row = shown.view->list()->rowFor(number);
        if (row == nullptr || row->nameLabel()->name().toStdString() != name) {
            state.SkipWithError("the row does not show the new name");
            break;
        }
        row->repaint();
        state.SetIterationTime(secondsSince(start));
        library.undoManager().endGroup();
    }
}

void registerRows(const BenchCard& card, const fs::path& smallCard) {
    benchmark::RegisterBenchmark("Scroll/page_full", [&card](benchmark::State& state) {
        scrollPages(state, card.folder());
    })->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Scroll/page_100", [smallCard](benchmark::State& state) {
        scrollPages(state, smallCard);
    })->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Rename/row_full", [&card](benchmark::State& state) {
        renameFirst(state, card.folder());
    })->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Rename/row_100", [smallCard](benchmark::State& state) {
        renameFirst(state, smallCard);
    })->UseManualTime()->Unit(benchmark::kMicrosecond);
}

} // namespace
} // namespace padwright::bench

int main(int argc, char** argv) {
    using namespace padwright::bench;
    using Unit = Comparison::Unit;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchCard card(argc, argv);
    QApplication application(argc, argv);

    // The card of 100 samples the full card's rows are set against.
    padwright::TempFolder smallFolder;
    CardShape hundred = CardShape::full();
    hundred.kits = 20;
    hundred.waves = 100;
    writeSyntheticCard(smallFolder.path(), hundred);

    registerWindow(card);
    registerSearch(card);
    registerRows(card, smallFolder.path());
    return runBenchmarks(
        argc, argv,
        {
            {"Window: first frame", "Window/first_frame", "time", "load", "Window/load", "time", Unit::seconds,
             0.5, false},
            {"Search: one keystroke", "Search/keystroke", "time", "filter alone", "Search/filter_alone", "time",
             Unit::seconds, 1.5, false},
            {"Scroll: one page", "Scroll/page_full", "time", "100 samples", "Scroll/page_100", "time",
             Unit::seconds, 1.2, false},
            {"Rename: one row", "Rename/row_full", "time", "100 samples", "Rename/row_100", "time", Unit::seconds,
             1.2, false},
        });
}
