/*
 * Tests renaming several samples at once, first the rules for order, names and valid patterns,
 * then the sheet that applies them. The sheet takes the chosen sample numbers and a callback;
 * pattern and start number feed a preview, and Return writes the names to the library and hands
 * the callback the new selection. Cancel closes the sheet without touching either.
 */
#include "browser_test_support.h"

#include "browsers/batch_rename_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using testing::CardSample;
using testing::LibraryHarness;
using testing::openCard;
using testing::settle;

// Bank and file number make up the global index: bank 2, file 10 is 210. The samples are listed
// out of order, so the tests can see the sorting.
std::vector<CardSample> threeSamples() {
    return {{2, 10, {.name = "Ten"}}, {2, 3, {.name = "Three"}}, {2, 5, {.name = "Five"}}};
}

TEST(BatchRenameRulesTest, NamesFollowTheNumbersInOrder) {
    LibraryHarness harness;
    RolandLibrary& library = openCard(harness, threeSamples());
    // No sample has the number 299, so it must drop out of the result.
    const std::vector<std::int64_t> chosen{210, 203, 205, 299};
    std::vector<std::int64_t> order;
    for (const Wave& wave : BatchRenameSheet::wavesToRename(library, chosen))
        order.push_back(wave.globalIndex());
    EXPECT_EQ(order, (std::vector<std::int64_t>{203, 205, 210}));

    struct Case {
        std::string pattern;
        std::int64_t start;
        std::size_t offset;
        std::string name;
    };
    // The number is start plus offset, so 9999 with offset 2 gives 10001. The pattern is neither
    // trimmed nor shortened at this stage.
    const Case cases[] = {{"Kick", 1, 0, "Kick 1"}, {"Kick", 1, 2, "Kick 3"}, {" Kick", 1, 0, " Kick 1"},
                          {"X", 9999, 2, "X 10001"}, {"Long Pattern Name", 1, 0, "Long Pattern Name 1"}};
    for (const Case& c : cases)
        EXPECT_EQ(BatchRenameSheet::newName(c.pattern, c.start, c.offset), c.name);

    EXPECT_FALSE(BatchRenameSheet::canRename(QStringLiteral("")));
    EXPECT_FALSE(BatchRenameSheet::canRename(QStringLiteral(" \t ")));
    // An em space and a no-break space count as blank too, not just ASCII blanks.
    EXPECT_FALSE(BatchRenameSheet::canRename(QStringLiteral("\u2003\u00A0")));
    EXPECT_TRUE(BatchRenameSheet::canRename(QStringLiteral(" Kick")));
    EXPECT_EQ(BatchRenameSheet::titleText(3), QStringLiteral("Rename 3 Sounds"));
}

TEST(BatchRenameSheetTest, RenameIsOneUndoAndEmptiesTheSelection) {
    LibraryHarness harness;
    RolandLibrary& library = openCard(harness, threeSamples());
    // The optional tells a callback that was never made from one made with an empty set.
    std::optional<std::set<std::int64_t>> done;
    BatchRenameSheet sheet(library, {210, 203, 205, 299}, [&](const std::set<std::int64_t>& s) { done = s; });
    sheet.show();
    // The title counts the four chosen numbers, while the preview has rows just for the three that
    // have a sample.
    EXPECT_EQ(sheet.findChild<QLabel*>()->text(), QStringLiteral("Rename 4 Sounds"));
    EXPECT_EQ(sheet.pattern(), QStringLiteral("Name"));
    EXPECT_EQ(sheet.startNumber(), 1);
    ASSERT_EQ(sheet.previewModel().rowCount(), 3);

    sheet.patternField()->clear();
    EXPECT_FALSE(sheet.renameButton()->isEnabled());
    QTest::keyClicks(sheet.patternField(), QStringLiteral("Long Pattern Name"));
    EXPECT_TRUE(sheet.renameButton()->isEnabled());
    const QModelIndex first = sheet.previewModel().index(0);
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QStringLiteral("Three"));
    EXPECT_EQ(first.data(BatchRenamePreviewModel::newNameRole).toString(), QStringLiteral("Long Pattern Name 1"));
    // The third row has offset 2, so a start of 7 gives it the number 9.
    sheet.startStepper()->setValue(7);
    EXPECT_EQ(sheet.previewModel().index(2).data(BatchRenamePreviewModel::newNameRole).toString(),
              QStringLiteral("Long Pattern Name 9"));

    // The undo group is closed before and after the Return key, so the rename stands in a group of
    // its own and the single undo below must restore all three names.
    library.undoManager().endGroup();
    QTest::keyClick(sheet.patternField(), Qt::Key_Return);
    library.undoManager().endGroup();
    // The library keeps 12 characters of a name. "Long Pattern" is exactly that long, so the
    // number is cut off and the three samples end up with the same name, although the preview
    // showed the full one.
    for (std::int64_t number : {203, 205, 210})
        EXPECT_EQ(library.findWave(number)->name(), "Long Pattern");
    ASSERT_TRUE(done);
    // An empty set tells the receiver to select nothing.
    EXPECT_TRUE(done->empty());
    EXPECT_FALSE(sheet.isVisible());

    library.undoManager().undo();
    EXPECT_EQ(library.findWave(203)->name(), "Three");
    EXPECT_EQ(library.findWave(205)->name(), "Five");
    EXPECT_EQ(library.findWave(210)->name(), "Ten");
}

TEST(BatchRenameSheetTest, CancelRenamesNothing) {
    LibraryHarness harness;
    RolandLibrary& library = openCard(harness, threeSamples());
    bool called = false;
    BatchRenameSheet sheet(library, {203, 205}, [&](const std::set<std::int64_t>&) { called = true; });
    sheet.show();
    sheet.cancelButton()->click();
    EXPECT_FALSE(called);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(library.findWave(203)->name(), "Three");
}

} // namespace
} // namespace padwright
