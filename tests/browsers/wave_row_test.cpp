/*
 * Checks the list row that shows one sample, first through its text helpers, which need no widget,
 * then as a live widget over a library opened from a generated card. The fixture shows a sample in
 * the row, the tests drive the row's child controls, and most results are read back from the
 * library rather than from the row. After a write, a test hands the changed sample to the row
 * again before it expects the controls to show it.
 */
#include "browser_test_support.h"

#include "app/sample_player.h"
#include "browsers/wave_row.h"

#include <QAction>
#include <QMenu>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using testing::CardSample;
using testing::LibraryHarness;
using testing::openCard;
using testing::settle;

TEST(WaveRowTextTest, TheAssignHelpTextNamesThePadAndTheKit) {
    Kit drums{4, SpdNode::container("KitPrm"), false};
    drums.setName("Drums");
    Kit unnamed{7, SpdNode::container("KitPrm"), false};
    const std::vector<Kit> kits{drums, unnamed};
    struct Case {
        std::optional<std::int64_t> slot;
        std::int64_t pad;
        const char* text;
    };
    // Pads count from 0 and are shown plus one, so 14 reads as pad 15. Slot 3 is not in the list
    // and falls back to its number plus one, "Kit 4". Slot 7 is listed without a name, so the text
    // ends after "in " and does not fall back to "Kit 8".
    const Case cases[] = {
        {std::nullopt, 0, "Select a kit and a pad first"},
        {4, 0, "Assign to pad 1 in Drums"},
        {4, 14, "Assign to pad 15 in Drums"},
        {3, 0, "Assign to pad 1 in Kit 4"},
        {7, 2, "Assign to pad 3 in "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveRow::assignHelpText(c.slot, c.pad, kits), QString::fromLatin1(c.text));
}

TEST(WaveRowTextTest, NumbersTempoAndLocaleIntegers) {
    EXPECT_EQ(WaveRow::numberText(205), QStringLiteral("[205]"));
    // Tempo is held in tenths, so 1215 reads as 121.5.
    EXPECT_EQ(WaveRow::tempoText(1200), QStringLiteral("120.0"));
    EXPECT_EQ(WaveRow::tempoText(1215), QStringLiteral("121.5"));
    // Fixed locales keep the expected separators independent of the machine that runs the test.
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(WaveRow::integerText(1234567, german), QStringLiteral("1.234.567"));
    EXPECT_EQ(WaveRow::integerText(-1234, english), QStringLiteral("-1,234"));
    EXPECT_EQ(WaveRow::parseInteger(QStringLiteral("1.234"), german), 1234);
    EXPECT_EQ(WaveRow::parseInteger(QStringLiteral("1,234"), english), 1234);
    // Text that is only partly a number is refused as a whole; it does not yield 12.
    EXPECT_EQ(WaveRow::parseInteger(QStringLiteral("12a"), english), std::nullopt);
    EXPECT_EQ(WaveRow::parseInteger(QString(), english), std::nullopt);
}

TEST(WaveRowTextTest, TagOptionsNameUnnamedTagsByIndex) {
    LibraryHarness harness;
    // The tag list has to be on the card before the library is opened from it.
    testing::CardBuilder(harness.cardFolder()).tagList({"Kick", "", "Loop"});
    RolandLibrary& library = harness.open(harness.cardFolder());
    const std::vector<TagOption> options = tagOptions(library.tagList());
    // An empty tag is named by its index without adding one, unlike pads and kits: index 1 gives
    // "Tag 1".
    EXPECT_EQ(options, (std::vector<TagOption>{{QStringLiteral("Kick"), 0}, {QStringLiteral("Tag 1"), 1},
                                               {QStringLiteral("Loop"), 2}}));
    EXPECT_TRUE(tagOptions(std::nullopt).empty());
}

// Members are initialised in declaration order, so the harness comes before the library opened
// from it, and the row, which is given the library and the player, comes last and is destroyed
// first.
struct RowFixture {
    explicit RowFixture(const std::vector<CardSample>& samples)
        : library(openCard(harness, samples, {testing::KitSpec{.name = "Drums"}})), row(library, player) {}

    // The index must belong to a sample on the card, because the lookup result is dereferenced
    // unchecked. A sample given as {2, 5} has index 205.
    void show(std::int64_t globalIndex, bool loop = false) {
        row.setWave(*library.findWave(globalIndex), loop);
        row.resize(420, row.sizeHint().height());
        row.show();
        settle(harness);
    }

    LibraryHarness harness;
    RolandLibrary& library;
    SamplePlayer player;
    WaveRow row;
};

TEST(WaveRowTest, RenameWithReturnStoresTheFirstTwelveCharacters) {
    RowFixture fixture({{2, 0, {.name = "Kick"}}});
    fixture.show(200);
    QTest::mouseDClick(fixture.row.nameLabel(), Qt::LeftButton);
    ASSERT_TRUE(fixture.row.isEditingName());
    EXPECT_EQ(fixture.row.nameField()->text(), QStringLiteral("Kick"));
    // Selecting the old name makes the typed text replace "Kick" instead of adding to it.
    fixture.row.nameField()->selectAll();
    QTest::keyClicks(fixture.row.nameField(), QStringLiteral("A name of twenty chrs"));
    QTest::keyClick(fixture.row.nameField(), Qt::Key_Return);
    EXPECT_FALSE(fixture.row.isEditingName());
    EXPECT_EQ(fixture.library.findWave(200)->name(), "A name of tw");
    EXPECT_TRUE(fixture.library.undoManager().canUndo());
}

TEST(WaveRowTest, ControlsFollowTheSample) {
    RowFixture fixture({{1, 0, {.name = "Kick"}}, {2, 5, {.name = "Loop", .measure = true}}});
    fixture.show(100);
    EXPECT_FALSE(fixture.row.deleteButton()->isVisibleTo(&fixture.row));
    EXPECT_FALSE(fixture.row.loopButton()->isVisibleTo(&fixture.row));
    EXPECT_FALSE(fixture.row.pendingMark()->isVisibleTo(&fixture.row));
    EXPECT_EQ(fixture.row.numberLabel()->text(), QStringLiteral("[100]"));
    // With the loop button hidden, the toggle must leave the panel closed.
    fixture.row.toggleLoopSettings();
    EXPECT_FALSE(fixture.row.showLoopSettings());

    // The same row is reused, so each control has to be worked out again for the new sample, not
    // just shown once.
    fixture.show(205);
    EXPECT_TRUE(fixture.row.deleteButton()->isVisibleTo(&fixture.row));
    EXPECT_TRUE(fixture.row.loopButton()->isVisibleTo(&fixture.row));
    EXPECT_EQ(fixture.row.numberLabel()->text(), QStringLiteral("[205]"));
}

TEST(WaveRowTest, TheAssignButtonNeedsASelectedKit) {
    RowFixture fixture({{2, 0, {.name = "Kick"}}});
    fixture.show(200);
    EXPECT_FALSE(fixture.row.assignButton()->isEnabled());
    EXPECT_FALSE(fixture.row.contextActions().front()->isEnabled());
    EXPECT_EQ(fixture.row.assignButton()->toolTip(), QStringLiteral("Select a kit and a pad first"));

    fixture.library.setSelectedKitSlot(0);
    fixture.library.setSelectedPadIndex(3);
    // The selection lives in the library; this call makes the row read it again.
    fixture.row.refreshContext();
    EXPECT_TRUE(fixture.row.assignButton()->isEnabled());
    EXPECT_EQ(fixture.row.assignButton()->toolTip(), QStringLiteral("Assign to pad 4 in Drums"));
    fixture.row.assignButton()->click();
    EXPECT_EQ(fixture.library.findKit(0)->pads()[3].node.intValue("Wv", -1), 200);
}

TEST(WaveRowTest, TheLoopPanelWritesTempoBeatStartAndEnd) {
    // 4000 is the top of the tempo range: a step up leaves it there, and a step down takes off 10
    // tenths, giving 3990.
    RowFixture fixture({{2, 0, {.name = "Loop", .tempo = 4000, .measure = true, .start = 10, .end = 1234}}});
    fixture.show(200);
    fixture.row.loopButton()->click();
    ASSERT_TRUE(fixture.row.showLoopSettings());
    QSpinBox* tempo = fixture.row.tempoStepper();
    ASSERT_TRUE(tempo);
    EXPECT_EQ(tempo->text(), QStringLiteral("400.0"));
    tempo->stepUp();
    EXPECT_EQ(fixture.library.findWave(200)->tempo(), 4000);
    tempo->stepDown();
    EXPECT_EQ(fixture.library.findWave(200)->tempo(), 3990);
    fixture.row.setWave(*fixture.library.findWave(200), true);
    EXPECT_EQ(tempo->text(), QStringLiteral("399.0"));

    EXPECT_EQ(fixture.row.beatStepper()->value(), 4);
    fixture.row.beatStepper()->stepUp();
    EXPECT_EQ(fixture.library.findWave(200)->beat(), 5);

    QLineEdit* end = fixture.row.endField();
    EXPECT_EQ(end->text(), fixture.row.locale().toString(1234));
    end->setText(QStringLiteral("oops"));
    // Setting the text from code does not emit this signal, so the test emits it to commit the
    // entry. Text that cannot be parsed leaves 1234 stored and puts it back in the field.
    emit end->editingFinished();
    EXPECT_EQ(fixture.library.findWave(200)->end(), 1234);
    EXPECT_EQ(end->text(), fixture.row.locale().toString(1234));
    end->setText(fixture.row.locale().toString(56789));
    emit end->editingFinished();
    EXPECT_EQ(fixture.library.findWave(200)->end(), 56789);
}

TEST(WaveRowTest, TheTagPickerAndTheContextMenuWriteThroughTheLibrary) {
    RowFixture fixture({{2, 0, {.name = "Kick", .tag = 9}}});
    fixture.show(200);
    // Tag 9 lies beyond the three tags on offer, so the picker falls back to the index and no menu
    // entry is checked.
    EXPECT_TRUE(fixture.row.tagPicker()->text().startsWith(QStringLiteral("Tag 9")));
    std::unique_ptr<QMenu> menu = fixture.row.tagMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    for (QAction* action : menu->actions())
        EXPECT_FALSE(action->isChecked());
    menu->actions()[1]->trigger();
    EXPECT_EQ(fixture.library.findWave(200)->tag(), 1);
    fixture.row.setWave(*fixture.library.findWave(200), false);
    EXPECT_TRUE(fixture.row.tagPicker()->text().startsWith(QStringLiteral("Snare")));
    EXPECT_TRUE(fixture.row.tagMenu()->actions()[1]->isChecked());

    const QList<QAction*> actions = fixture.row.contextActions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Copy Sound"));
    actions[1]->trigger();
    EXPECT_EQ(fixture.library.copiedWaveIndex(), 200);
    actions[2]->trigger();
    // The new sample is looked for only after settling, so it need not exist the moment the action
    // returns.
    settle(fixture.harness);
    ASSERT_EQ(fixture.library.waves().size(), 2U);
    EXPECT_EQ(fixture.library.waves().back().name(), "Kick Copy");
}

} // namespace
} // namespace padwright
