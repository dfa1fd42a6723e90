/*
 * Checks the sample browser in three layers: the list model without widgets, the static text
 * helpers, and the whole column with its painted rows. The model tests open a small card, change
 * the filter or the library, and compare the shown rows with fixed names or with what
 * filteredWaves computes from the whole library. The widget tests share BrowserFixture and send
 * mouse, drag and key events straight to the widgets, then call settle where the result arrives
 * through the event loop. Row widgets are lent to samples and taken back, so a WaveRow pointer is
 * good only while its row stays in use.
 */
#include "browser_test_support.h"
#include "../app/unnamed_controls.h"

#include "app/sample_player.h"
#include "browsers/tag_color.h"
#include "kit_editor/pad_cell.h"
#include "browsers/wave_browser_view.h"
#include "browsers/wave_list_model.h"
#include "browsers/wave_row.h"
#include "library/wave_list_filter.h"
#include "app/palette.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace padwright {
namespace {

namespace fs = std::filesystem;
using testing::CardSample;
using testing::LibraryHarness;
using testing::openCard;
using testing::settle;

// Keeps the row order, so comparing the result checks sorting as well as filtering.
std::vector<std::string> shownNames(const WaveListModel& model) {
    std::vector<std::string> names;
    for (const Wave& wave : model.waves())
        names.push_back(wave.name());
    return names;
}

// Compares samples by number, which tells apart two that share a name.
std::vector<std::int64_t> numbers(const std::vector<Wave>& waves) {
    std::vector<std::int64_t> result;
    for (const Wave& wave : waves)
        result.push_back(wave.globalIndex());
    return result;
}

// The sample's number comes out as bank times 100 plus file: bank 2, file 5 is 205, and bank 12,
// file 34 is 1234. The tests look samples up by that number.
CardSample named(std::int64_t bank, std::int64_t file, std::string name, std::int64_t tag = 0) {
    return {bank, file, {.name = std::move(name), .tag = tag}};
}

// ---- the shown list, without widgets ----

TEST(WaveListModelTest, FiltersByNameAndTagAndSortsByName) {
    LibraryHarness harness;
    RolandLibrary& library = openCard(harness, {named(0, 0, "kick", 1), named(0, 1, "KICK 1", 1),
                                                named(0, 2, "Kick 2", 2), named(0, 3, "Big Kick", 0),
                                                named(0, 4, "cherry", 3), named(0, 5, "Banana", 3),
                                                named(0, 6, "apple", 3), named(2, 0, "Snare", 1),
                                                named(2, 1, "Snare", 0)});
    struct Case {
        std::string search;
        std::optional<std::int64_t> tag;
        std::vector<std::string> shown;
    };
    // Spaces in the search count. "kick " finds "KICK 1" and "Kick 2" but not "kick" or "Big
    // Kick", where nothing follows the k. Letter case counts neither for matching nor for order,
    // so "apple" comes before "Banana".
    const Case cases[] = {
        {"kick", std::nullopt, {"Big Kick", "kick", "KICK 1", "Kick 2"}},
        {"kick ", std::nullopt, {"KICK 1", "Kick 2"}},
        {"KICK 1", std::nullopt, {"KICK 1"}},
        {"", 3, {"apple", "Banana", "cherry"}},
        {"snare", std::nullopt, {"Snare", "Snare"}},
        {"", 0, {"Big Kick", "Snare"}},
        {" ", std::nullopt, {"Big Kick", "KICK 1", "Kick 2"}},
    };
    WaveListModel model(library);
    for (const Case& c : cases) {
        model.setFilter(c.search, c.tag);
        EXPECT_EQ(shownNames(model), c.shown) << '"' << c.search << '"';
    }
    // Equal names keep the library's order.
    model.setFilter("snare", std::nullopt);
    // The names alone can't show the order of two equal entries, so this compares the numbers.
    EXPECT_EQ(numbers(model.waves()), (std::vector<std::int64_t>{200, 201}));
}

// Typing on narrows the shown list; what it shows is always what the filter computes.
TEST(WaveListModelTest, TypingOnShowsWhatTheFilterComputes) {
    LibraryHarness harness;
    RolandLibrary& library = openCard(harness, {named(0, 0, "Kick"), named(0, 1, "kICK 2"), named(0, 2, "Big Kick", 1),
                                                named(0, 3, "Cafe\u0301"), named(0, 4, "Cafe"), named(2, 0, "Snare")});
    struct Step {
        std::string search;
        std::optional<std::int64_t> tag;
    };
    // The steps go back as well as forward. From "kick " to "kick" the list must grow again, so
    // narrowing the rows already shown would not be enough. Dropping or changing the tag widens it
    // too. The combining accent makes the search longer while changing the letter it follows, so
    // that step is checked in both directions.
    const Step steps[] = {{"", std::nullopt}, {"k", std::nullopt}, {"ki", std::nullopt}, {"kick", std::nullopt},
                          {"kick ", std::nullopt}, {"kick", std::nullopt}, {"kick", 1}, {"kick 2", 1},
                          {"caf", std::nullopt}, {"cafe", std::nullopt}, {"cafe\u0301", std::nullopt},
                          {"cafe", std::nullopt}};
    WaveListModel model(library);
    for (const Step& step : steps) {
        model.setFilter(step.search, step.tag);
        // The expected rows are computed afresh from all the library's samples, so nothing left
        // over from an earlier step can hide in the comparison.
        EXPECT_EQ(numbers(model.waves()), numbers(filteredWaves(library.waves(), step.search, step.tag)))
            << '"' << step.search << '"';
    }
}

TEST(WaveListModelTest, ASampleWithoutATagElementCountsAsTagZero) {
    LibraryHarness harness;
    testing::CardBuilder card(harness.cardFolder());
    std::string text = testing::waveFileText({.name = "Untagged", .tag = 7});
    // Cuts out the whole line: the position before "<Tag>" is its tab, and the erased length
    // covers the tab, the element and the line break, 14 characters in all. This relies on the
    // text having exactly one tab directly before the element.
    text.erase(text.find("<Tag>") - 1, std::string("\t<Tag>7</Tag>\n").size());
    card.file("WAVE/PRM/00/00.spd", text).wave(0, 1, {.name = "Tagged", .tag = 1}).tagList();
    RolandLibrary& library = harness.open(harness.cardFolder());
    // Makes sure the element is really gone before the filter is tried; otherwise the test would
    // say nothing about a missing tag.
    ASSERT_FALSE(library.waves().front().node.child("Tag"));
    WaveListModel model(library);
    model.setFilter("", 0);
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"Untagged"}));
    model.setFilter("", std::nullopt);
    EXPECT_EQ(shownNames(model), (std::vector<std::string>{"Tagged", "Untagged"}));
}

// Every change of a sample leaves the list as the filter would compute it, without a reset.
TEST(WaveListModelTest, EachChangeKeepsTheListAsTheFilterComputesIt) {
    LibraryHarness harness;
    RolandLibrary& library = openCard(harness, {named(0, 0, "apple", 1), named(0, 1, "Banana", 1),
                                                named(2, 0, "cherry", 1), named(2, 1, "date", 2),
                                                named(2, 2, "elder", 1)});
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The changes build on one another, so their order matters. "plum" takes number 200 out of the
    // search for "e", and only then can "cherry" bring it back in.
    const Case cases[] = {
        {"rename in place", [&] { library.renameWave(1, "Blueberry"); }},
        {"rename to the end", [&] { library.renameWave(0, "zucchini"); }},
        {"rename to the front", [&] { library.renameWave(202, "Aaa"); }},
        {"rename out of the search", [&] { library.renameWave(200, "plum"); }},
        {"rename into the search", [&] { library.renameWave(200, "cherry"); }},
        {"tag out of the filter", [&] { library.setWaveTag(1, 2); }},
        {"tag into the filter", [&] { library.setWaveTag(201, 1); }},
        {"delete", [&] { library.deleteWave(202); }},
        {"undo of the delete's neighbour", [&] { library.undoManager().endGroup(); library.undoManager().undo(); }},
    };
    WaveListModel model(library);
    model.setFilter("e", 1);
    // The spy is made after setFilter, so it counts only resets caused by the changes below.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(numbers(model.waves()), numbers(filteredWaves(library.waves(), "e", 1))) << c.what;
        // Matching numbers would not reveal an outdated copy. Each shown sample must also equal
        // the library's current one, so a new name or tag has to reach the model.
        for (const Wave& wave : model.waves())
            EXPECT_EQ(wave, *library.findWave(wave.globalIndex())) << c.what;
    }
    EXPECT_EQ(resets.count(), 0);
}

TEST(WaveListModelTest, ARenameInPlaceIsOneRowChangedAndNoReset) {
    LibraryHarness harness;
    RolandLibrary& library = openCard(harness, {named(0, 0, "apple"), named(0, 1, "Banana"), named(2, 0, "cherry")});
    WaveListModel model(library);
    // "Blueberry" still sorts between "apple" and "cherry", so row 1 stays where it is. The three
    // spies tell a plain data change apart from a move or a reset.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    library.renameWave(1, "Blueberry");
    ASSERT_EQ(changed.count(), 1);
    // The first two arguments of dataChanged are the first and last changed index. Both must be
    // row 1, so the neighbouring rows aren't reported as changed.
    const auto from = changed.front().at(0).value<QModelIndex>();
    const auto to = changed.front().at(1).value<QModelIndex>();
    EXPECT_EQ(from.row(), 1);
    EXPECT_EQ(to.row(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 0);
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("Blueberry"));
}

TEST(WaveListModelTest, TheDragPayloadIsTheSampleNumberAsPlainText) {
    LibraryHarness harness;
    RolandLibrary& library = openCard(harness, {named(2, 5, "Kick"), named(12, 34, "Snare")});
    WaveListModel model(library);
    for (int row = 0; row < 2; ++row) {
        // mimeData returns a new object that belongs to the caller, so the unique_ptr has to free
        // it.
        std::unique_ptr<QMimeData> data(model.mimeData({model.index(row)}));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->text(), QString::number(model.waveAt(row)->globalIndex()));
    }
    // The number is written without leading zeros, so sample 0 is just "0".
    EXPECT_EQ(WaveRow::dragPayload(205), QStringLiteral("205"));
    EXPECT_EQ(WaveRow::dragPayload(1234), QStringLiteral("1234"));
    EXPECT_EQ(WaveRow::dragPayload(0), QStringLiteral("0"));
}

// ---- texts ----

TEST(WaveBrowserTextTest, DeletionTitlesNameTheUses) {
    struct Case {
        std::vector<WaveUsage> usages;
        const char* title;
    };
    // Kits and pads are stored from zero and shown from one: slot 4, pad 2 reads "Kit 5 – pad 3".
    // The slot number stands in only when the kit has no name. A pad that uses the sound both as
    // main and as sub is listed twice, the second time with "(sub)".
    const Case cases[] = {
        {{}, "Delete \"Kick\"? It isn't used in any kits."},
        {{{4, "", 2, true}}, "\"Kick\" is used in: Kit 5 \u2013 pad 3 (sub). Delete anyway?"},
        {{{0, "Rock", 0, false}, {0, "Rock", 0, true}, {11, "Jazz", 14, false}},
         "\"Kick\" is used in: Rock \u2013 pad 1, Rock \u2013 pad 1 (sub), Jazz \u2013 pad 15. Delete anyway?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveBrowserView::deleteDialogTitle("Kick", c.usages), QString::fromUtf8(c.title));
    EXPECT_EQ(WaveBrowserView::usageText({998, "", 0, false}), QString::fromUtf8("Kit 999 \u2013 pad 1"));
}

TEST(WaveBrowserTextTest, TheFooterCountsShownSoundsUntilTwoAreSelected) {
    // One selected sound still shows the list's count; from two on the selection takes over, even
    // when no sound is shown at all.
    EXPECT_EQ(WaveBrowserView::footerText(12, 0), QStringLiteral("12 sounds"));
    EXPECT_EQ(WaveBrowserView::footerText(12, 1), QStringLiteral("12 sounds"));
    EXPECT_EQ(WaveBrowserView::footerText(12, 2), QStringLiteral("2 selected"));
    EXPECT_EQ(WaveBrowserView::footerText(0, 3), QStringLiteral("3 selected"));
}

TEST(WaveBrowserTextTest, ImportedNamesLoseTheLastExtensionAndDropsKeepWavFiles) {
    struct Case {
        const char* file;
        const char* name;
    };
    // Only the last extension goes, so "a.wav.wav" becomes "a.wav", and a name without an
    // extension stays whole.
    const Case cases[] = {{"/x/Kick 01.WAV", "Kick 01"}, {"/x/a.wav.wav", "a.wav"}, {"/x/snare", "snare"},
                          {"/x/LOOP.WAV", "LOOP"}};
    for (const Case& c : cases)
        EXPECT_EQ(WaveBrowserView::importedName(c.file), c.name);

    // The extension decides, whatever its letter case. "/x/wav" is dropped because its file name
    // is "wav" and it has no extension. The kept files stay in the order they were dropped.
    const std::vector<fs::path> dropped{"/x/LOOP.WAV", "/x/notes.txt", "/x/beat.aif", "/x/b.Wav", "/x/wav"};
    EXPECT_EQ(WaveBrowserView::droppedWavFiles(dropped), (std::vector<fs::path>{"/x/LOOP.WAV", "/x/b.Wav"}));
}

TEST(WaveBrowserTextTest, TagColoursCycleThroughThePalette) {
    const std::pair<std::int64_t, QColor> cases[] = {
        {0, Palette::red()},  {1, Palette::orange()}, {2, Palette::blue()}, {3, Palette::purple()},
        {4, Palette::green()}, {5, Palette::red()},   {7, Palette::blue()}, {8, Palette::red()},
        {-1, Palette::blue()}};
    for (const auto& [tag, colour] : cases)
        EXPECT_EQ(tagColor(tag), colour) << tag;
}

// ---- the column's wiring, offscreen ----

struct BrowserFixture {
    explicit BrowserFixture(const std::vector<CardSample>& samples, const std::vector<testing::KitSpec>& kits = {})
        : library(openCard(harness, samples, kits)), view(library, player) {
        // The fixed size and the settle give the list its geometry before a test asks for row
        // rectangles or grabs pixels.
        view.resize(420, 500);
        view.show();
        settle(harness);
    }

    // Members are built in this order, and library and view depend on it: openCard needs a
    // finished harness, and the view needs both the library and the player. Destruction runs
    // backwards, so the view goes before the things it refers to.
    LibraryHarness harness;
    RolandLibrary& library;
    SamplePlayer player;
    WaveBrowserView view;
};

// What a row's drag carries, dropped on a pad cell of the kit editor, gives the pad that sound.
TEST(WaveBrowserViewTest, ARowDroppedOnAPadCellAssignsItsSample) {
    testing::KitSpec kit;
    BrowserFixture fixture({named(0, 0, "Kick"), named(2, 5, "Clap")}, {kit});
    // Kit 0 and pad 3 count from zero, so this is the cell titled "Pad 4" and the result is read
    // from pads()[3].
    PadCell cell(fixture.library, fixture.player, 0, 3, QStringLiteral("Pad 4"));
    cell.resize(120, 90);
    cell.show();
    WaveListModel& model = fixture.view.model();
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(model.rowOf(205))}));
    ASSERT_TRUE(data);
    // The events hold only a pointer to the payload, so data has to outlive both of them. The
    // enter event goes first, as it would in a real drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &drop);
    settle(fixture.harness);
    EXPECT_EQ(fixture.library.findKit(0)->pads()[3].node.intValue("Wv", -1), 205);
}

TEST(WaveBrowserViewTest, ADropImportsOnlyTheWavFiles) {
    BrowserFixture fixture({named(0, 0, "Kick")});
    const fs::path folder = fixture.harness.temp / "drop";
    fs::create_directories(folder);
    testing::writeFile(folder / "LOOP.WAV", "RIFF loop");
    testing::writeFile(folder / "notes.txt", "notes");

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder / "LOOP.WAV").string())),
                  QUrl::fromLocalFile(QString::fromStdString((folder / "notes.txt").string()))});
    // A scroll area takes its drag events on the viewport, so the events are sent there and not to
    // the list itself.
    QWidget* target = fixture.view.list()->viewport();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // The drop mark has to appear on entering and be gone again straight after the drop, before
    // settle runs.
    EXPECT_TRUE(fixture.view.list()->isDropTargeted());
    EXPECT_TRUE(fixture.view.list()->dropOverlay()->isVisible());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(fixture.view.list()->isDropTargeted());
    settle(fixture.harness);

    // Two samples mean that notes.txt added nothing. The assert must hold before back() can be
    // taken for the import, since with one sample it would be "Kick".
    ASSERT_EQ(fixture.library.waves().size(), 2U);
    const Wave& imported = fixture.library.waves().back();
    EXPECT_EQ(imported.name(), "LOOP");
    EXPECT_TRUE(imported.isPending);
    // "LOOP" sorts after "Kick", so the new sample is row 1 of the list.
    EXPECT_EQ(fixture.view.model().rowOf(imported.globalIndex()), 1);

    // Only text, or no .wav file: refused.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder / "notes.txt").string()))});
    // No enter event comes before this one, so the drop has to be judged by its own files.
    QDropEvent refused(QPointF(20, 20), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST(WaveBrowserViewTest, ImportsTakeTheTagFilterAndFailuresShowTheAlert) {
    BrowserFixture fixture({named(0, 0, "Kick", 2)});
    const fs::path folder = fixture.harness.temp / "files";
    fs::create_directories(folder);
    testing::writeFile(folder / "a.wav", "RIFF");
    testing::writeFile(folder / "c.wav", "RIFF");
    // The filter is set before the import because the new sounds take their tag from it.
    fixture.view.setSelectedTag(2);
    // The missing file stands between two good ones to show that a failure doesn't stop the files
    // after it: both "a" and "c" arrive.
    fixture.view.importFiles({folder / "a.wav", folder / "missing.wav", folder / "c.wav"});
    settle(fixture.harness);

    std::vector<std::string> names;
    for (const Wave& wave : fixture.library.waves()) {
        names.push_back(wave.name());
        EXPECT_EQ(wave.tag(), 2);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Kick", "a", "c"}));
    ASSERT_TRUE(fixture.view.importError());
    // The alert is still open after importFiles has returned, so it doesn't block its caller. The
    // error text stays until OK is pressed and the events have been handled.
    QMessageBox* alert = testing::visibleMessageBox("couldntImportAlert");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), *fixture.view.importError());
    ASSERT_TRUE(testing::clickButton(*alert, QStringLiteral("OK")));
    settle(fixture.harness);
    EXPECT_FALSE(fixture.view.importError());
}

TEST(WaveBrowserViewTest, DeletingAsksFirstNamingTheUses) {
    testing::KitSpec kit;
    // Pad index 2 with a sub sample becomes "Kit 1 – pad 3 (sub)" in the question, as the kit has
    // no name.
    kit.pads[2].subWave = 200;
    BrowserFixture fixture({named(0, 0, "Kick"), named(2, 0, "Clap")}, {kit});
    WaveRow* row = fixture.view.list()->rowFor(200);
    ASSERT_TRUE(row);
    // isVisibleTo asks whether the button is hidden within its own row, whatever the state of the
    // window. Number 0 has its delete button hidden, while number 200 offers one.
    EXPECT_FALSE(fixture.view.list()->rowFor(0)->deleteButton()->isVisibleTo(fixture.view.list()->rowFor(0)));
    ASSERT_TRUE(row->deleteButton()->isVisibleTo(row));

    // The click returns with the question still open, so the test can read the box and press its
    // buttons. Cancel must leave the sample in place and also clear the candidate, or the view
    // would still hold a sound waiting for an answer.
    row->deleteButton()->click();
    QMessageBox* box = testing::visibleMessageBox("deleteSoundConfirmation");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QString::fromUtf8("\"Clap\" is used in: Kit 1 \u2013 pad 3 (sub). Delete anyway?"));
    ASSERT_TRUE(testing::clickButton(*box, QStringLiteral("Cancel")));
    settle(fixture.harness);
    EXPECT_TRUE(fixture.library.findWave(200));
    EXPECT_FALSE(fixture.view.deleteCandidate());

    // The row is looked up again because its widget may have been lent to another sample in the
    // meantime.
    fixture.view.list()->rowFor(200)->deleteButton()->click();
    box = testing::visibleMessageBox("deleteSoundConfirmation");
    ASSERT_TRUE(box);
    ASSERT_TRUE(testing::clickButton(*box, QStringLiteral("Delete Sound")));
    settle(fixture.harness);
    EXPECT_FALSE(fixture.library.findWave(200));
    // The sample is gone from the library, but its number is kept among the pending deletions.
    EXPECT_TRUE(fixture.library.pendingDeletions().contains(200));
    EXPECT_FALSE(fixture.view.deleteCandidate());
    EXPECT_EQ(fixture.view.countLabel()->text(), QStringLiteral("1 sounds"));
}

TEST(WaveBrowserViewTest, TheSearchFiltersTheListAndTheFooterCountsTheSelection) {
    BrowserFixture fixture({named(0, 0, "Kick"), named(0, 1, "Kick 2"), named(2, 0, "Snare")});
    QTest::keyClicks(fixture.view.searchField(), QStringLiteral("kick"));
    settle(fixture.harness);
    EXPECT_EQ(shownNames(fixture.view.model()), (std::vector<std::string>{"Kick", "Kick 2"}));
    EXPECT_EQ(fixture.view.countLabel()->text(), QStringLiteral("2 sounds"));
    EXPECT_FALSE(fixture.view.renameSelectedButton()->isVisibleTo(&fixture.view));

    fixture.view.list()->selectAll();
    // Select all takes only the rows the search shows, so "Snare" with number 200 is not in the
    // set.
    EXPECT_EQ(fixture.view.selection(), (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(fixture.view.countLabel()->text(), QStringLiteral("2 selected"));
    EXPECT_TRUE(fixture.view.renameSelectedButton()->isVisibleTo(&fixture.view));

    // A selected sample that is deleted still counts.
    fixture.library.renameWave(1, "Snare 2");
    // Under its new name, number 1 no longer matches "kick" and drops out of the shown rows. The
    // selection goes by sample number, so it keeps both and the footer still says two.
    EXPECT_EQ(fixture.view.selection(), (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(fixture.view.countLabel()->text(), QStringLiteral("2 selected"));
    fixture.view.batchRenameDone({});
    // Finishing the batch rename clears the selection, so the footer counts shown rows again. Only
    // "Kick" is left.
    EXPECT_EQ(fixture.view.countLabel()->text(), QStringLiteral("1 sounds"));
}

TEST(WaveBrowserViewTest, TheTagFilterOffersEveryTagAndTintsWithTheTagColour) {
    BrowserFixture fixture({named(0, 0, "Kick", 1), named(0, 1, "Snare", 2)});
    QComboBox* filter = fixture.view.tagFilter();
    // One entry for "All Tags" and one for each of the card's three tags.
    ASSERT_EQ(filter->count(), 4);
    EXPECT_EQ(filter->itemText(0), QStringLiteral("All Tags"));
    EXPECT_EQ(filter->itemText(2), QStringLiteral("Snare"));
    filter->setCurrentIndex(2);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
    // it itself.
    emit filter->activated(2);
    // "All Tags" takes the first entry, which puts each tag one place further down: entry 2 is tag
    // 1.
    EXPECT_EQ(fixture.view.selectedTag(), 1);
    EXPECT_EQ(shownNames(fixture.view.model()), (std::vector<std::string>{"Kick"}));
    EXPECT_EQ(filter->palette().color(QPalette::Active, QPalette::ButtonText), tagColor(1));
}

TEST(WaveBrowserViewTest, EveryControlHasAnAccessibleName) {
    BrowserFixture fixture({{2, 0, {.name = "Loop", .measure = true}}, named(2, 1, "Kick")});
    WaveRow* row = fixture.view.list()->rowFor(200);
    ASSERT_TRUE(row);
    // An open loop panel, a rename in progress and a selection of two bring up controls that a
    // plain row and footer don't show, so their names are checked as well.
    row->toggleLoopSettings();
    row->beginRename();
    fixture.view.list()->selectAll();
    settle(fixture.harness);
    EXPECT_TRUE(fixture.view.renameSelectedButton()->isVisibleTo(&fixture.view));
    EXPECT_EQ(testing::unnamedControls(fixture.view), "");
    fixture.view.showBatchRename();
    ASSERT_TRUE(fixture.view.batchRenameSheet());
    EXPECT_EQ(testing::unnamedControls(*fixture.view.batchRenameSheet()), "");
}

// Sends the move straight to the viewport, so the real pointer plays no part. No button is held,
// which makes it a hover and not a drag.
void moveMouse(WaveListView& list, QPoint position) {
    QMouseEvent move(QEvent::MouseMove, position, list.viewport()->mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &move);
}

void leaveList(WaveListView& list) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(list.viewport(), &leave);
}

// Rows are painted; only the row under the pointer, rows asked for, rows being renamed and rows
// with their loop panel open have widgets, and only while in sight.
TEST(WaveBrowserViewTest, OnlyRowsInUseGetWidgets) {
    std::vector<CardSample> samples;
    // Sample i gets number 200 + i, spread over banks 2 to 4. Counting names from 1000 keeps them
    // four digits long, so name order equals number order and row 2 is sample 202. Only number 201
    // has measure set, and its loop panel is opened below.
    for (int i = 0; i < 300; ++i)
        samples.push_back(
            {2 + i / 100, i % 100, {.name = "Sample " + std::to_string(1000 + i), .measure = i == 1}});
    BrowserFixture fixture(samples);
    WaveListView* list = fixture.view.list();
    // Showing the list must not make any widget yet.
    EXPECT_EQ(list->madeRowCount(), 0);

    // The pointer over the third row, then over the fourth: one widget, lent to each in turn.
    const QRect third = list->visualRect(list->model()->index(2, 0));
    moveMouse(*list, third.center());
    EXPECT_EQ(list->hoveredSample(), 202);
    // Asking for a row also keeps its widget lent after the pointer moves on. That is why the next
    // hover needs a second widget.
    ASSERT_TRUE(list->rowFor(202));
    EXPECT_EQ(list->rowFor(202)->geometry(), QRect(0, third.y(), list->viewport()->width(), third.height()));
    moveMouse(*list, list->visualRect(list->model()->index(3, 0)).center());
    EXPECT_EQ(list->hoveredSample(), 203);
    EXPECT_EQ(list->shownRows().size(), 2U); // 202 stays: it was asked for
    EXPECT_EQ(list->madeRowCount(), 2);

    // A row being renamed and a row with its loop panel open keep their widgets without the
    // pointer; the others give theirs back.
    list->rowFor(201)->toggleLoopSettings();
    list->rowFor(204)->beginRename();
    leaveList(*list);
    settle(fixture.harness);
    EXPECT_FALSE(list->hoveredSample());
    std::set<std::int64_t> lent;
    for (WaveRow* row : list->shownRows())
        lent.insert(row->wave().globalIndex());
    // 203 is missing because only the pointer held it. 202 was asked for, 201 has its panel open
    // and 204 is being renamed.
    EXPECT_EQ(lent, (std::set<std::int64_t>{201, 202, 204}));

    // Out of sight, every widget goes back; the bottom rows reuse them.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle(fixture.harness);
    EXPECT_TRUE(list->shownRows().empty());
    EXPECT_TRUE(list->rowFor(499));
    // rowFor gives null for a row out of sight, so callers have to scroll to a row before they ask
    // for it.
    EXPECT_FALSE(list->rowFor(200));
    // Four is the most that were in use at once, for 201 to 204. A higher count would mean that
    // scrolling makes new widgets where it should reuse the old ones.
    EXPECT_LE(list->madeRowCount(), 4);
    // A new search shows its list from the top.
    QTest::keyClicks(fixture.view.searchField(), QStringLiteral("1"));
    settle(fixture.harness);
    // Each name contains a "1", so the search drops no row. The first row still has to be in
    // sight, though the list stood at its end before.
    EXPECT_TRUE(list->rowFor(fixture.view.model().waves().front().globalIndex()));
    EXPECT_LE(list->madeRowCount(), 4);
}

// A painted row looks as its widget does, so nothing moves when the pointer reaches it.
TEST(WaveBrowserViewTest, APaintedRowLooksAsItsWidget) {
    // The three rows differ in what they draw: one has a tag and a loop, one is plain, and one has
    // a name too long for the width. They sort by name, so the long one is row 0.
    BrowserFixture fixture({{2, 0, {.name = "Loop", .tag = 1, .measure = true}},
                            named(0, 3, "Kick"),
                            named(2, 7, "A name long enough to be cut short")},
                           {testing::KitSpec{.name = "Drums"}});
    fixture.library.setSelectedKitSlot(0);
    // A button would take the "&" for the mark of a shortcut key.
    fixture.library.renameTag(1, "R&B");
    fixture.view.resize(420, 500);
    settle(fixture.harness);
    WaveListView* list = fixture.view.list();
    for (int row = 0; row < 3; ++row) {
        const QRect area = list->visualRect(list->model()->index(row, 0));
        // Grabbed before the pointer arrives, so this picture holds only what the list paints
        // itself.
        const QImage painted = list->viewport()->grab(area).toImage();
        moveMouse(*list, area.center());
        settle(fixture.harness);
        // Exactly one widget must be lent here; without it the second picture would show the
        // painted row again and the comparison would prove nothing. The row isn't fetched with
        // rowFor, since that would keep the widget lent.
        ASSERT_EQ(list->shownRows().size(), 1U);
        const QImage widget = list->viewport()->grab(area).toImage();
        EXPECT_EQ(painted, widget) << "row " << row;
        // Gives the widget back, so the next row starts out painted as well.
        leaveList(*list);
        settle(fixture.harness);
    }
}

// Scrolling moves every child of the list: the widgets waiting for a row stay out of sight, so
// none stands over a row it does not show.
TEST(WaveBrowserViewTest, SpareRowWidgetsStayOutOfSightWhileScrolling) {
    std::vector<CardSample> samples;
    for (int i = 0; i < 300; ++i)
        samples.push_back(named(2 + i / 100, i % 100, "Sample " + std::to_string(1000 + i)));
    BrowserFixture fixture(samples);
    WaveListView* list = fixture.view.list();
    // Hovering over rows and then leaving makes widgets that no row uses. The assert after it
    // makes sure there is at least one to watch, or the loop below would check nothing.
    for (int row : {2, 3, 4})
        moveMouse(*list, list->visualRect(list->model()->index(row, 0)).center());
    leaveList(*list);
    ASSERT_GE(list->madeRowCount(), 1);
    QScrollBar& bar = *list->verticalScrollBar();
    bar.setValue(bar.maximum());
    // Small steps matter: one jump could carry a spare widget past the visible area, while moving
    // by one catches it on its way through.
    for (int step = 0; step < 40 && bar.value() > 0; ++step) {
        bar.setValue(bar.value() - 1);
        settle(fixture.harness);
        for (const WaveRow* row : list->viewport()->findChildren<WaveRow*>(Qt::FindDirectChildrenOnly)) {
            // A spare widget may count as visible as long as it lies outside the viewport. The
            // pointer has left and no row was asked for, so none has a reason to stand inside.
            if (row->isVisible()) {
                EXPECT_FALSE(row->geometry().intersects(list->viewport()->rect())) << "step " << step;
            }
        }
    }
}

// A value typed into a row's field is stored for that row's sample when the row scrolls out of
// sight and its widget goes to another sample, never for the other sample.
TEST(WaveBrowserViewTest, ATypedValueStaysWithItsSampleWhenTheRowLeavesSight) {
    std::vector<CardSample> samples;
    for (int i = 0; i < 300; ++i)
        samples.push_back(
            {2 + i / 100, i % 100, {.name = "Sample " + std::to_string(1000 + i), .measure = true}});
    BrowserFixture fixture(samples);
    fixture.view.activateWindow();
    // A field gets keyboard focus only in an active window, and the typing below depends on that
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fixture.view));
    WaveListView* list = fixture.view.list();
    WaveRow* row = list->rowFor(201);
    ASSERT_TRUE(row);
    row->toggleLoopSettings();
    settle(fixture.harness);
    row->startField()->setFocus();
    ASSERT_TRUE(row->startField()->hasFocus());
    // Selecting the old value first makes the digits replace it. Neither Enter nor a change of
    // focus follows, so the value is still being edited when the row scrolls away.
    row->startField()->selectAll();
    QTest::keyClicks(row->startField(), QStringLiteral("777"));

    QScrollBar& bar = *list->verticalScrollBar();
    bar.setValue(bar.maximum());
    settle(fixture.harness);
    // Hovering over the last five rows, samples 499 down to 495, gives the freed widget new
    // samples to serve. A value stored too late would land on one of them.
    for (int i = 0; i < 5; ++i)
        moveMouse(*list,
                  list->visualRect(list->model()->index(list->model()->rowCount() - 1 - i, 0)).center());
    settle(fixture.harness);
    EXPECT_EQ(fixture.library.findWave(201)->start(), 777);
    // Looks through the whole library, not just the hovered samples, so a value stored under any
    // wrong number is found.
    for (const Wave& wave : fixture.library.waves()) {
        if (wave.globalIndex() != 201) {
            EXPECT_NE(wave.start(), 777) << wave.globalIndex();
        }
    }
}

} // namespace
} // namespace padwright
