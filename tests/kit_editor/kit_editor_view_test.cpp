// The kit editor's wiring: its controls reach the library, and the library's changes reach the
// tiles, the header and the inspector, redrawing only what changed.
#include "kit_editor_test_support.h"

#include "app/content_view.h"
#include "kit_editor/kit_editor_column.h"
#include "kit_editor/kit_effects_view.h"
#include "kit_editor/pad_cell.h"
#include "kit_editor/pad_detail_view.h"
#include "kit_editor/throttled_slider.h"

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <sstream>

namespace padwright {
namespace {

using testing::CardBuilder;
using testing::KitEditorTest;
using testing::PadSpec;

// Drags a slider of the editor to the value and lets go.
void drag(ThrottledSlider& slider, double value) {
    QSlider& control = *slider.slider();
    control.setSliderDown(true);
    control.setSliderPosition(
        static_cast<int>((value - slider.minimum()) * ThrottledSlider::ticksPerUnit));
    control.setSliderDown(false);
}

// Drops a plain-text item on the tile; true when the tile took it.
bool dropText(PadCell& cell, const QString& text) {
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &drop);
    return drop.isAccepted();
}

TEST_F(KitEditorTest, ShowsTheKitHeaderAndItsPads) {
    KitEditorView& view = editor();
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Rock"));
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("Rock"));
    EXPECT_EQ(view.volumeSlider()->valueLabel()->text(), QStringLiteral("100"));
    EXPECT_EQ(view.tempoSlider()->valueLabel()->text(), QStringLiteral("120.0"));
    ASSERT_EQ(view.cells().size(), 15u);
    EXPECT_EQ(view.cell(0)->currentLook().soundName, QStringLiteral("Kick"));
    EXPECT_EQ(view.cell(2)->currentLook().soundName, QStringLiteral("Loop"));
    EXPECT_EQ(view.cell(3)->currentLook().soundName, QStringLiteral("\u2014"));
    EXPECT_EQ(view.cell(9)->label(), QStringLiteral("Trig 1"));
    EXPECT_EQ(view.cell(14)->label(), QStringLiteral("FS 2"));
    EXPECT_FALSE(view.triggerGroup()->isHidden());
    EXPECT_FALSE(view.footswitchGroup()->isHidden());
    EXPECT_TRUE(view.cell(0)->isSelected());
    EXPECT_FALSE(view.inspector()->isHidden());
    EXPECT_EQ(view.effects()->kitSlot(), 0);
}

TEST_F(KitEditorTest, EveryControlHasAnAccessibleName) {
    KitEditorView& view = editor();
    for (QWidget* control : view.findChildren<QWidget*>()) {
        const bool isControl = qobject_cast<QLineEdit*>(control) || qobject_cast<QSlider*>(control) ||
                               qobject_cast<PadCell*>(control) || qobject_cast<QScrollArea*>(control);
        if (isControl) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
    EXPECT_EQ(view.cell(0)->accessibleName(), QStringLiteral("Pad 1"));
    EXPECT_EQ(view.cell(10)->accessibleName(), QStringLiteral("Trig 2"));
}

TEST_F(KitEditorTest, ASliderDragCommitsOnceAndAKeyPressCommits) {
    KitEditorView& view = editor();
    drag(*view.volumeSlider(), 57.6);
    EXPECT_EQ(kit().level(), 57);
    EXPECT_EQ(view.volumeSlider()->valueLabel()->text(), QStringLiteral("57"));
    EXPECT_EQ(undoSteps(), 1u);

    QSlider& volume = *view.volumeSlider()->slider();
    volume.setSliderDown(true);
    volume.setSliderDown(false);
    EXPECT_EQ(undoSteps(), 1u) << "a gesture without change records nothing";

    drag(*view.tempoSlider(), 120.46);
    EXPECT_EQ(kit().node.intValue("Tempo", 0), 1205);
    EXPECT_EQ(undoSteps(), 2u);

    QTest::keyClick(&volume, Qt::Key_Right);
    EXPECT_EQ(kit().level(), 58);
    EXPECT_EQ(undoSteps(), 3u);
    EXPECT_EQ(view.volumeSlider()->valueLabel()->text(), QStringLiteral("58"));
}

TEST_F(KitEditorTest, ADragUnderWayWhenTheKitChangesReachesNeitherKit) {
    KitEditorView& view = editor();
    QSlider& volume = *view.volumeSlider()->slider();
    volume.setSliderDown(true);
    volume.setSliderPosition(3000);
    view.setKitSlot(1);
    volume.setSliderPosition(2000);
    volume.setSliderDown(false);
    EXPECT_EQ(kit(0).level(), 100);
    EXPECT_EQ(kit(1).level(), 100);
    EXPECT_EQ(view.volumeSlider()->valueLabel()->text(), QStringLiteral("100"));
    EXPECT_EQ(undoSteps(), 0u);

    // The same for the inspector's sliders, when the kit or the selected pad changes.
    for (bool otherKit : {true, false}) {
        QSlider& padVolume = *view.inspector()->levelSlider()->slider();
        padVolume.setSliderDown(true);
        padVolume.setSliderPosition(2500);
        if (otherKit)
            view.setKitSlot(0);
        else
            view.selectPadOnly(3);
        padVolume.setSliderDown(false);
        for (std::int64_t slot : {0, 1})
            for (std::int64_t index : {0, 3})
                EXPECT_EQ(pad(index, slot).level(), 100) << slot << " " << index;
    }
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(KitEditorTest, NameAndSubtitleWriteOnEveryEdit) {
    KitEditorView& view = editor();
    view.nameField()->selectAll();
    QTest::keyClicks(view.nameField(), QStringLiteral("Funk"));
    EXPECT_EQ(kit().name(), "Funk");
    QTest::keyClicks(view.nameField(), QStringLiteral(" Brass!"));
    EXPECT_EQ(kit().name(), "Funk Bra") << "the name keeps its first 8 characters";
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("Funk Bra"));
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Funk Bra"));

    QTest::keyClicks(view.subtitleField(), QStringLiteral("Horns"));
    EXPECT_EQ(kit().subName(), "Horns");
}

TEST_F(KitEditorTest, AClickSelectsAndADoubleClickAlsoPreviews) {
    // Without the audio file the player is asked to play but stays silent (and makes no sound
    // device in the test).
    CardBuilder(harness.cardFolder()).remove("WAVE/DATA/00/snare.wav");
    KitEditorView& view = editor();
    QSignalSpy played(&player, &SamplePlayer::playingIndexChanged);
    QTest::mouseClick(view.cell(4), Qt::LeftButton);
    EXPECT_EQ(library.selectedPadIndex(), 4);
    EXPECT_TRUE(view.cell(4)->isSelected());
    EXPECT_FALSE(view.cell(0)->isSelected());
    EXPECT_EQ(view.inspector()->padIndex(), 4);
    EXPECT_EQ(played.count(), 0);

    QTest::mouseDClick(view.cell(1), Qt::LeftButton);
    EXPECT_EQ(library.selectedPadIndex(), 1);
    EXPECT_GE(played.count(), 1) << "the double click asked the player to play Snare";

    played.clear();
    QTest::mouseDClick(view.cell(3), Qt::LeftButton);
    EXPECT_EQ(library.selectedPadIndex(), 3);
    EXPECT_EQ(played.count(), 0) << "a pad without a sound only selects";
}

TEST_F(KitEditorTest, ArrowKeysMoveTheSelectionAndAreAlwaysConsumed) {
    activate();
    KitEditorView& view = editor();
    EXPECT_TRUE(view.gridFocused()) << "the editor takes the focus when it appears";
    library.setSelectedPadIndex(4);
    struct Step {
        Qt::Key key;
        std::int64_t selected;
    };
    for (const Step& step : {Step{Qt::Key_Up, 1}, Step{Qt::Key_Up, 1}, Step{Qt::Key_Right, 2},
                             Step{Qt::Key_Right, 2}, Step{Qt::Key_Down, 5}, Step{Qt::Key_Left, 4}}) {
        QTest::keyClick(view.padArea(), step.key);
        EXPECT_EQ(library.selectedPadIndex(), step.selected);
    }

    library.setSelectedPadIndex(10);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(view.padArea(), &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(library.selectedPadIndex(), 10) << "a trigger input is left where it is";
    EXPECT_EQ(view.padArea()->verticalScrollBar()->value(), 0) << "the key does not scroll";
}

TEST_F(KitEditorTest, AKitWithFivePadsHasNoTriggerOrFootswitchRow) {
    CardBuilder(harness.cardFolder()).kit(2, {.name = "Five", .pads = std::vector<PadSpec>(5)});
    library.load(harness.cardFolder());
    KitEditorView& view = editor(2);
    view.appeared();
    ASSERT_EQ(view.cells().size(), 5u);
    EXPECT_TRUE(view.triggerGroup()->isHidden());
    EXPECT_TRUE(view.footswitchGroup()->isHidden());

    library.setSelectedPadIndex(4);
    view.moveSelection(0, 1);
    EXPECT_EQ(library.selectedPadIndex(), 5);
    for (PadCell* cell : view.cells())
        EXPECT_FALSE(cell->isSelected());
    EXPECT_TRUE(view.inspector()->isHidden());
}

TEST_F(KitEditorTest, ADropOntoAPadSetsItsSound) {
    KitEditorView& view = editor();
    PadCell& cell = *view.cell(3);
    EXPECT_TRUE(dropText(cell, QStringLiteral("+1")));
    EXPECT_EQ(pad(3).wave(), 1);
    EXPECT_EQ(cell.currentLook().soundName, QStringLiteral("Snare"));
    EXPECT_EQ(undoSteps(), 1u);

    for (const QString& refused : {QStringLiteral("12a"), QStringLiteral("1 2"), QString()}) {
        EXPECT_FALSE(dropText(cell, refused)) << refused.toStdString();
        EXPECT_EQ(pad(3).wave(), 1);
    }
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(KitEditorTest, UndoOfAPadEditRedrawsOnlyThatTile) {
    KitEditorView& view = editor();
    library.setSelectedPadIndex(5);
    std::vector<int> before;
    for (PadCell* cell : view.cells())
        before.push_back(cell->lookChanges());
    PadDetailView* inspector = view.inspector();
    const int builds = view.cellBuilds();

    view.cell(5)->handleDrop({QStringLiteral("200")});
    EXPECT_EQ(view.cell(5)->currentLook().soundName, QStringLiteral("Loop"));
    EXPECT_EQ(view.inspector()->soundLabel()->text(), QStringLiteral("Loop"));
    library.undoManager().endGroup();
    library.undoManager().undo();
    EXPECT_EQ(view.cell(5)->currentLook().soundName, QStringLiteral("\u2014"));
    EXPECT_EQ(view.inspector()->soundLabel()->text(), QStringLiteral("(none)"));
    EXPECT_EQ(pad(5).wave(), -1);

    for (std::size_t i = 0; i < view.cells().size(); ++i)
        EXPECT_EQ(view.cells()[i]->lookChanges() - before[i], i == 5 ? 2 : 0) << "tile " << i;
    EXPECT_EQ(view.cellBuilds(), builds) << "the column is not rebuilt";
    EXPECT_EQ(view.inspector(), inspector);
}

TEST_F(KitEditorTest, TheContextMenuActsOnThePad) {
    KitEditorView& view = editor();
    auto trigger = [](QMenu& menu, const QString& title) {
        for (QAction* action : menu.actions()) {
            if (action->text() == title) {
                action->trigger();
                return true;
            }
        }
        return false;
    };
    std::unique_ptr<QMenu> menu(view.cell(1)->makeContextMenu(nullptr));
    EXPECT_TRUE(menu->toolTipsVisible());
    ASSERT_TRUE(trigger(*menu, QStringLiteral("Copy Sound")));
    EXPECT_EQ(library.copiedWaveIndex(), 1);

    menu.reset(view.cell(6)->makeContextMenu(nullptr));
    EXPECT_FALSE(trigger(*menu, QStringLiteral("Copy Sound"))) << "pad 7 has no sound";
    ASSERT_TRUE(trigger(*menu, QStringLiteral("Paste Sound")));
    EXPECT_EQ(pad(6).wave(), 1);

    menu.reset(view.cell(6)->makeContextMenu(nullptr));
    ASSERT_TRUE(trigger(*menu, QStringLiteral("Remove Sound from Pad")));
    EXPECT_EQ(pad(6).wave(), -1);

    menu.reset(view.cell(0)->makeContextMenu(nullptr));
    QMenu* exchange = nullptr;
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == QStringLiteral("Exchange With"))
            exchange = action->menu();
    ASSERT_NE(exchange, nullptr);
    EXPECT_EQ(exchange->actions().size(), 14);
    ASSERT_TRUE(trigger(*exchange, QStringLiteral("Trig 1")));
    EXPECT_EQ(pad(9).wave(), 0);
    EXPECT_EQ(pad(0).wave(), -1);
    EXPECT_EQ(view.cell(9)->currentLook().soundName, QStringLiteral("Kick"));
    EXPECT_EQ(library.selectedPadIndex(), 0) << "the selection stays on the slot";
}

TEST_F(KitEditorTest, TheResetQuestionResetsOnlyWhenConfirmed) {
    KitEditorView& view = editor();
    PadCell& cell = *view.cell(1);
    library.undoManager().endGroup();
    cell.confirmReset();
    QMessageBox* box = cell.resetConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Reset 2?"));
    EXPECT_EQ(box->informativeText(), PadCell::resetMessage());
    ASSERT_TRUE(testing::clickButton(*box, QStringLiteral("Cancel")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(cell.showingInitConfirm());
    EXPECT_EQ(pad(1).wave(), 1);
    EXPECT_EQ(undoSteps(), 0u);

    cell.confirmReset();
    ASSERT_TRUE(testing::clickButton(*cell.resetConfirmation(), QStringLiteral("Reset")));
    EXPECT_EQ(pad(1).wave(), -1);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(library.undoManager().undoActionName(), "Pad Change");
}

TEST_F(KitEditorTest, AnotherKitReusesTheTilesAndSelectsItsFirstPad) {
    KitEditorView& view = editor();
    library.setSelectedPadIndex(7);
    const int builds = view.cellBuilds();
    PadCell* first = view.cell(0);
    view.setKitSlot(1);
    EXPECT_EQ(library.selectedKitSlot(), 1);
    EXPECT_EQ(library.selectedPadIndex(), 0);
    EXPECT_EQ(library.recentKitSlots().front(), 1);
    EXPECT_EQ(view.cellBuilds(), builds);
    EXPECT_EQ(view.cell(0), first);
    EXPECT_EQ(view.cell(0)->currentLook().soundName, QStringLiteral("\u2014"));
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Jazz"));
    EXPECT_EQ(view.subtitleField()->text(), QStringLiteral("Brushes"));
    EXPECT_EQ(view.effects()->kitSlot(), 1);
    EXPECT_EQ(view.inspector()->kitSlot(), 1);
}

TEST_F(KitEditorTest, AppearingKeepsAValidPadAndAMissingKitLeavesTheColumnEmpty) {
    library.setSelectedPadIndex(6);
    KitEditorView& view = editor();
    view.appeared();
    EXPECT_EQ(library.selectedKitSlot(), 0);
    EXPECT_EQ(library.selectedPadIndex(), 6);

    KitEditorView missing(library, player, 77);
    missing.appeared();
    EXPECT_EQ(missing.titleLabel()->text(), QStringLiteral("Kit"));
    EXPECT_EQ(library.selectedPadIndex(), 0);
}

TEST_F(KitEditorTest, TheWindowShowsAnotherKitInTheSameEditor) {
    ContentColumns columns = ContentColumns::placeholders();
    columns.kitEditor = makeKitEditorColumn;
    columns.showKitInEditor = showKitInEditorColumn;
    ContentView content(library, harness.platform.preferences, columns);
    library.setSelectedKitSlot(0);
    QWidget* editorColumn = content.kitEditor();
    ASSERT_NE(qobject_cast<KitEditorView*>(editorColumn), nullptr);
    library.setSelectedKitSlot(1);
    EXPECT_EQ(content.kitEditor(), editorColumn);
    EXPECT_EQ(qobject_cast<KitEditorView*>(editorColumn)->kitSlot(), 1);
    library.setSelectedKitSlot(std::nullopt);
    EXPECT_EQ(content.kitEditor(), nullptr);
}

TEST_F(KitEditorTest, APadEditSavedToTheCardChangesOnlyThatLineOfThatKitFile) {
    const auto kitFile = harness.cardFolder() / "KIT" / "kit000.spd";
    const std::string before = testing::readFile(kitFile);
    const std::string otherBefore = testing::readFile(harness.cardFolder() / "KIT" / "kit001.spd");
    ASSERT_TRUE(editor().cell(4)->handleDrop({QStringLiteral("1")}));

    bool saved = false;
    library.save([&](Result<void> result) { saved = result.ok(); });
    testing::settle(harness);
    ASSERT_TRUE(saved);

    auto lines = [](const std::string& text) {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    };
    const auto old = lines(before);
    const auto now = lines(testing::readFile(kitFile));
    ASSERT_EQ(old.size(), now.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < old.size(); ++i)
        if (old[i] != now[i])
            changed.push_back(i);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(now[changed[0]], "\t\t<Wv>1</Wv>");
    // The line is inside the fifth PadPrm.
    std::size_t padsBefore = 0;
    for (std::size_t i = 0; i < changed[0]; ++i)
        padsBefore += now[i].find("<PadPrm>") != std::string::npos ? 1 : 0;
    EXPECT_EQ(padsBefore, 5u);
    EXPECT_EQ(testing::readFile(harness.cardFolder() / "KIT" / "kit001.spd"), otherBefore);
}

} // namespace
} // namespace padwright
