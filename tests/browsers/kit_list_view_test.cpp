/*
 * Tests the kit sidebar from the inside out: first the filter and title rules on plain kits, then
 * the list model's rows and signals, then the view with its search field and new-kit sheet. The
 * library is the shared state: tests change it or the search text and watch how the model and the
 * selection follow. The model tests insist on small row changes instead of resets. View tests call
 * settle before they read results that may arrive late.
 */
#include "../app/app_test_support.h"
#include "../app/unnamed_controls.h"

#include "browsers/kit_list_model.h"
#include "browsers/kit_list_view.h"
#include "browsers/new_kit_sheet.h"
#include "browsers/search_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using testing::CardBuilder;
using testing::KitSpec;
using testing::LibraryHarness;
using testing::settle;
using Slots = std::vector<std::int64_t>;

// Builds a kit in memory with no card behind it, enough for the list rules, which need just slot,
// name and subtitle.
Kit makeKit(std::int64_t slot, std::string_view name, std::string_view subName = {}) {
    Kit kit{slot, SpdNode::container("KitPrm"), false};
    kit.setName(name);
    kit.setSubName(subName);
    return kit;
}

// ---- the lists, without widgets ----

TEST(KitSidebarListTest, TheSearchMatchesNameSubtitleOrFileNumber) {
    // The slots have gaps, so an expected number is clearly a slot and not a position in this
    // list.
    const std::vector<Kit> kits{
        makeKit(0, "Rock", "Live set"), makeKit(1, "Jazz", "BrusHes"),
        makeKit(2, "\u00C9lectro"),     makeKit(4, ""),
        makeKit(10, "ROCKY"),           makeKit(100, "Ambient", "Kick Room"),
    };
    struct Case {
        const char* search;
        Slots expected;
    };
    // The search text is not trimmed. A single blank therefore matches the kits with a blank in a
    // text, "Live set" in slot 0 and "Kick Room" in slot 100.
    const Case cases[] = {
        {"", {0, 1, 2, 4, 10, 100}},
        {"rock", {0, 10}}, // the name, case ignored
        {"brushes", {1}},  // the subtitle in mixed case
        {"001", {1}},      // the 0-based file number: slot 1, shown as 002
        {"000", {0}},
        {"1", {1, 10, 100}}, // every slot with a digit 1
        {"010", {10}},
        {"00 ", {}},    // a trailing blank never matches a number
        {"rock ", {}},  // nor a name without that blank
        {"live ", {0}}, // but a subtitle that holds it
        {" ", {0, 100}},
        {"\u00E9lectro", {2}}, // case is ignored under the locale
        {"electro", {}},       // but accents count
        {"Jazz Brushes", {}},  // name and subtitle are matched one at a time
    };
    for (const Case& c : cases)
        EXPECT_EQ(KitListView::filteredKits(kits, c.search), c.expected) << '"' << c.search << '"';
}

TEST(KitSidebarListTest, RecentKitsSkipMissingSlotsAndHideDuringASearch) {
    const std::vector<Kit> kits{makeKit(0, "Rock"), makeKit(1, "Jazz"), makeKit(4, "Funk")};
    struct Case {
        Slots recent;
        const char* search;
        Slots expected;
    };
    // Even a single blank counts as a search and hides the recent kits.
    const Case cases[] = {
        {{4, 0}, "", {4, 0}},                        // in the stored order
        {{4, 99, 0}, "", {4, 0}},                    // a deleted kit leaves no gap
        {{99}, "", {}},           {{4, 0}, "j", {}}, // hidden while searching
        {{4, 0}, " ", {}},        {{}, "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KitListView::recentKits(kits, c.recent, c.search), c.expected);
    // "All Kits" is needed just to set the full list apart from the recent section; without that
    // section the title is empty.
    EXPECT_EQ(KitListView::allKitsTitle(true), QStringLiteral("All Kits"));
    EXPECT_TRUE(KitListView::allKitsTitle(false).isEmpty());
}

TEST(KitSidebarListTest, BasedOnOffersBlankKitThenEveryKitByNumberAndName) {
    // Labels show the slot plus one, so slot 4 becomes 005, while templateSlot keeps the slot
    // itself. The blank kit is the option without a slot.
    const std::vector<Kit> kits{makeKit(0, "Rock"), makeKit(4, "")};
    auto options = NewKitSheet::basedOnOptions(kits);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].label, QStringLiteral("Blank Kit"));
    EXPECT_EQ(options[0].templateSlot, std::nullopt);
    EXPECT_EQ(options[1].label, QStringLiteral("001 \u2013 Rock"));
    EXPECT_EQ(options[1].templateSlot, 0);
    EXPECT_EQ(options[2].label, QStringLiteral("005 \u2013 (untitled)"));
    EXPECT_EQ(options[2].templateSlot, 4);
}

// ---- the model's rows and notifications ----

// The rows as their texts: titles as they are, kits by name.
QStringList rowTexts(const KitListModel& model) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row).data().toString();
    return texts;
}

// Records the model's change signals from its construction on, so it has to be made after the
// setup whose signals should not count. A spy is read as spy[emission][argument].
struct ModelSpies {
    explicit ModelSpies(KitListModel& model)
        : changed(&model, &QAbstractItemModel::dataChanged),
          inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved), reset(&model, &QAbstractItemModel::modelReset) {}

    QSignalSpy changed, inserted, removed, reset;
};

TEST(KitListModelTest, ShowsTheRecentSectionWithTitlesUntilASearchIsTyped) {
    LibraryHarness harness;
    RolandLibrary& library = harness.openStandardCard();
    KitListModel model(library);
    // Without recent kits there are no title rows at all, and a row number equals the position in
    // the kit list.
    EXPECT_EQ(rowTexts(model), (QStringList{"Rock", "Jazz"}));

    library.noteRecentKit(1);
    EXPECT_EQ(rowTexts(model), (QStringList{"Recent", "Jazz", "All Kits", "Rock", "Jazz"}));
    // Title rows have no slot, so callers must expect an empty result for a row.
    EXPECT_EQ(model.slotAt(0), std::nullopt);
    EXPECT_EQ(model.slotAt(1), 1);
    // Without flags a title can be neither selected nor reached with the keys.
    EXPECT_EQ(model.flags(model.index(2)), Qt::NoItemFlags);
    // Jazz now stands in rows 1 and 4. The row under "All Kits" is the one reported, not the
    // recent one.
    EXPECT_EQ(model.rowOfKit(1), 4);

    model.setSearchText(QStringLiteral("ja"));
    EXPECT_EQ(rowTexts(model), (QStringList{"Jazz"}));
    model.setSearchText(QString());
    EXPECT_EQ(rowTexts(model), (QStringList{"Recent", "Jazz", "All Kits", "Rock", "Jazz"}));
}

TEST(KitListModelTest, AChangedKitUpdatesItsRowsAndNeverResets) {
    LibraryHarness harness;
    RolandLibrary& library = harness.openStandardCard();
    // With this recent kit the rows are: 0 "Recent", 1 Jazz, 2 "All Kits", 3 Rock, 4 Jazz. The row
    // numbers below rest on that.
    library.noteRecentKit(1);
    KitListModel model(library);
    ModelSpies spies(model);

    library.renameKit(0, "Funk");
    ASSERT_EQ(spies.changed.count(), 1);
    // The first two arguments of dataChanged are the top and bottom index. Both being row 3 shows
    // that no other row was reported.
    EXPECT_EQ(spies.changed[0][0].toModelIndex().row(), 3);
    EXPECT_EQ(spies.changed[0][1].toModelIndex().row(), 3);
    EXPECT_EQ(model.index(3).data().toString(), QStringLiteral("Funk"));
    EXPECT_TRUE(model.index(3).data(KitListModel::dirtyRole).toBool());

    // A kit listed in both sections updates both of its rows.
    spies.changed.clear();
    library.renameKit(1, "Swing");
    // Two separate signals are expected. One range from row 1 to 4 would also report the title and
    // Rock, which did not change.
    ASSERT_EQ(spies.changed.count(), 2);
    EXPECT_EQ(spies.changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(spies.changed[1][0].toModelIndex().row(), 4);
    EXPECT_EQ(spies.inserted.count() + spies.removed.count() + spies.reset.count(), 0);
}

TEST(KitListModelTest, KitsComingAndGoingInsertAndRemoveOnlyTheirRows) {
    LibraryHarness harness;
    RolandLibrary& library = harness.openStandardCard();
    KitListModel model(library);
    ModelSpies spies(model);

    // The copy goes to slot 2, the first one free after the card's two kits.
    auto copy = library.duplicateKit(0, false);
    ASSERT_EQ(copy, 2);
    ASSERT_EQ(spies.inserted.count(), 1);
    // The arguments of rowsInserted and rowsRemoved are parent, first row and last row, so equal
    // values at 1 and 2 mean a single row.
    EXPECT_EQ(spies.inserted[0][1].toInt(), 2);
    EXPECT_EQ(spies.inserted[0][2].toInt(), 2);

    library.removeKits(1);
    ASSERT_EQ(spies.removed.count(), 1);
    EXPECT_EQ(spies.removed[0][1].toInt(), 1);
    EXPECT_EQ(spies.removed[0][2].toInt(), 1);
    // Kit names hold eight characters, so "Rock Copy" loses its last letter.
    EXPECT_EQ(rowTexts(model), (QStringList{"Rock", "Rock Cop"}));

    // During a search a rename that takes a kit out of it removes its row.
    model.setSearchText(QStringLiteral("rock"));
    spies.removed.clear();
    // Under the search "rock" the copy in slot 2 stands in row 1. As "Pop" it no longer matches,
    // so that row goes.
    library.renameKit(2, "Pop");
    ASSERT_EQ(spies.removed.count(), 1);
    EXPECT_EQ(spies.removed[0][1].toInt(), 1);
    EXPECT_EQ(rowTexts(model), (QStringList{"Rock"}));
    EXPECT_EQ(spies.reset.count(), 0);

    // Only the library's own reset resets the model.
    harness.open(harness.cardFolder());
    EXPECT_EQ(spies.reset.count(), 1);
}

TEST(KitListModelTest, ANewSearchRemovesAndInsertsOnlyTheRowsThatDiffer) {
    LibraryHarness harness;
    CardBuilder card(harness.cardFolder());
    card.tagList();
    // Even and odd slots get different names, so a search by name leaves rows that are not next to
    // each other.
    for (std::int64_t slot : {0, 1, 2, 3})
        card.kit(slot, KitSpec{.name = slot % 2 == 0 ? "Even" : "Odd"});
    RolandLibrary& library = harness.open(harness.cardFolder());
    KitListModel model(library);
    ModelSpies spies(model);

    model.setSearchText(QStringLiteral("even"));
    EXPECT_EQ(model.shownSlots(), (Slots{0, 2}));
    EXPECT_EQ(spies.removed.count(), 2); // slots 1 and 3, one run each
    // "Even" still matches and "Odd" has no "e", so the list stays as it is and no signal is due.
    model.setSearchText(QStringLiteral("e"));
    EXPECT_EQ(model.shownSlots(), (Slots{0, 2}));
    EXPECT_EQ(spies.inserted.count(), 0);
    // This matches the file numbers 000 to 003 instead of the names. The two odd kits return to
    // separate places, which takes two insertions.
    model.setSearchText(QStringLiteral("00"));
    EXPECT_EQ(model.shownSlots(), (Slots{0, 1, 2, 3}));
    EXPECT_EQ(spies.inserted.count(), 2);
    EXPECT_EQ(spies.reset.count(), 0);
}

// ---- the column's wiring ----

TEST(KitListViewTest, SelectsTheFirstKitWhenItAppearsWithoutASelection) {
    LibraryHarness harness;
    RolandLibrary& library = harness.openStandardCard();
    KitListView view(library);
    view.show();
    settle(harness);
    EXPECT_EQ(library.selectedKitSlot(), 0);

    // A click selects the kit of the row.
    QRect second = view.list()->visualRect(view.model()->index(1));
    // Item views receive mouse events on their viewport, and visualRect is in the viewport's
    // coordinates, so the click must be sent there.
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(library.selectedKitSlot(), 1);
    // So do the arrow keys.
    QTest::keyClick(view.list(), Qt::Key_Up);
    EXPECT_EQ(library.selectedKitSlot(), 0);

    // A search that hides the selected kit leaves the selection alone.
    view.setSearchText(QStringLiteral("jazz"));
    // The view gets time to react to the vanished row before the selection is read; otherwise a
    // late change could go unnoticed.
    settle(harness);
    EXPECT_EQ(library.selectedKitSlot(), 0);
    view.setSearchText(QString());
    // Once the kit is listed again, the list's current row must return to it, although the
    // library's selection never moved.
    EXPECT_EQ(view.list()->currentIndex().row(), 0);
}

TEST(KitListViewTest, WithoutKitsTheListIsEmptyAndNothingIsSelected) {
    LibraryHarness harness;
    // The card has a tag list but no kits, so it opens normally and is simply empty.
    CardBuilder(harness.cardFolder()).tagList();
    RolandLibrary& library = harness.open(harness.cardFolder());
    // A recent entry without a kit must not bring up the section titles; the row count of zero
    // below includes them.
    library.noteRecentKit(3);
    KitListView view(library);
    view.show();
    settle(harness);
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(library.selectedKitSlot(), std::nullopt);
}

TEST(KitListViewTest, TheSearchFieldFiltersAndItsClearButtonEmptiesIt) {
    LibraryHarness harness;
    RolandLibrary& library = harness.openStandardCard();
    KitListView view(library);
    view.show();
    settle(harness);
    SearchField& search = *view.searchField();
    EXPECT_EQ(search.field()->placeholderText(), QStringLiteral("Search kits"));
    EXPECT_FALSE(search.clearButton()->isVisible());

    QTest::keyClicks(search.field(), QStringLiteral("jaz"));
    // The typed text reaches the model, which drops Rock and keeps slot 1.
    EXPECT_EQ(view.model()->shownSlots(), (Slots{1}));
    EXPECT_TRUE(search.clearButton()->isVisible());

    search.clearButton()->click();
    EXPECT_TRUE(search.text().isEmpty());
    EXPECT_FALSE(search.clearButton()->isVisible());
    EXPECT_EQ(view.model()->shownSlots(), (Slots{0, 1}));
}

TEST(KitListViewTest, TheNewKitSheetCreatesAndSelectsTheKit) {
    LibraryHarness harness;
    RolandLibrary& library = harness.openStandardCard();
    KitListView view(library);
    view.show();
    settle(harness);

    view.newKitButton()->click();
    NewKitSheet* sheet = view.newKitSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet starts on the blank kit, which has no template slot.
    EXPECT_EQ(sheet->templateSlot(), std::nullopt);
    sheet->setTemplateSlot(1);
    // Return on the sheet works like its create button. The copy of Jazz takes slot 2, and its
    // name is "Jazz Copy" cut to eight characters.
    QTest::keyClick(sheet, Qt::Key_Return);
    settle(harness);
    // The view lets go of its sheet once it has closed, so the steps below ask for the sheet anew
    // after each click.
    EXPECT_EQ(view.newKitSheet(), nullptr);
    ASSERT_EQ(library.selectedKitSlot(), 2);
    EXPECT_EQ(library.findKit(2)->name(), "Jazz Cop");

    // A blank kit; Cancel makes nothing.
    view.newKitButton()->click();
    view.newKitSheet()->createButton()->click();
    settle(harness);
    EXPECT_EQ(library.selectedKitSlot(), 3);
    EXPECT_EQ(library.findKit(3)->name(), "");
    view.newKitButton()->click();
    view.newKitSheet()->cancelButton()->click();
    settle(harness);
    // Two kits from the card, one copy and one blank kit make four; the cancelled sheet added
    // none.
    EXPECT_EQ(library.kits().size(), 4u);
    EXPECT_EQ(view.newKitSheet(), nullptr);
}

TEST(KitListViewTest, EveryControlHasAnAccessibleName) {
    LibraryHarness harness;
    RolandLibrary& library = harness.openStandardCard();
    KitListView view(library);
    view.show();
    settle(harness);
    // The rename field and the search's clear button exist or show in certain states only. Both
    // are brought up first, or the name check would pass them by; "r" also keeps Rock in the list.
    view.startRename(0);
    view.searchField()->setText(QStringLiteral("r"));
    settle(harness);
    EXPECT_TRUE(view.searchField()->clearButton()->isVisibleTo(&view));
    EXPECT_EQ(testing::unnamedControls(view), "");
    view.showNewKitSheet();
    ASSERT_NE(view.newKitSheet(), nullptr);
    // The sheet is checked as a root of its own, so visibility is judged relative to the sheet.
    EXPECT_EQ(testing::unnamedControls(*view.newKitSheet()), "");
}

TEST(KitListViewTest, CreateOnAFullCardClosesTheSheetAndKeepsTheSelection) {
    LibraryHarness harness;
    CardBuilder card(harness.cardFolder());
    card.tagList();
    // Every slot is filled, so there is no room left for a new kit.
    for (std::int64_t slot = 0; slot < RolandLibrary::kitSlotCount; ++slot)
        card.kit(slot, KitSpec{.pads = {}});
    RolandLibrary& library = harness.open(harness.cardFolder());
    // The selection is set before the view exists, so the view has no reason to pick the first
    // kit. Slot 7 also differs from that default, which would reveal an unwanted change.
    library.setSelectedKitSlot(7);
    KitListView view(library);
    view.show();
    settle(harness);

    // A blank kit and a copy are both tried, as each must cope with the full card in the same way.
    for (std::optional<std::int64_t> basedOn :
         {std::optional<std::int64_t>(), std::optional<std::int64_t>(3)}) {
        view.newKitButton()->click();
        ASSERT_NE(view.newKitSheet(), nullptr);
        view.newKitSheet()->setTemplateSlot(basedOn);
        view.newKitSheet()->createButton()->click();
        settle(harness);
        EXPECT_EQ(view.newKitSheet(), nullptr);
        EXPECT_EQ(library.selectedKitSlot(), 7);
        // The count stays at 1000, so no kit was added or lost.
        EXPECT_EQ(library.kits().size(), 1000u);
    }
}

} // namespace
} // namespace padwright
