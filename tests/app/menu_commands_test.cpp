/*
 * Checks the menu commands against a library without a main window: when they are enabled, which
 * shortcuts they carry, what triggering them changes and how the menus are laid out. The fixture
 * starts with no card; tests that need kits call openThreeKits first. From there a test changes
 * the library's selection or content, triggers an action and reads the result back from the
 * library or from the enabled state of other actions. The history shared with the commands groups
 * edits for undo by event, so a test that undoes an edit must let the event loop run first.
 */
#include "app_test_support.h"

#include "app/menu_commands.h"
#include "platform/undo_event_grouping.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using testing::CardBuilder;
using testing::KitSpec;
using testing::LibraryHarness;

// A card with kits in slots 3, 7 and 20; the kit in slot 3 has sample 0 on pad 0 and no sound
// on pad 1, the kit in slot 7 has sample 1 on pad 0.
void writeThreeKitCard(const std::filesystem::path& root) {
    // The two sounds differ on purpose: pasting from slot 3 to slot 7 turns wave 1 into wave 0, a
    // change that can be seen. The gaps between slots keep a kit's position in the list apart from
    // its slot number.
    KitSpec first;
    first.name = "Three";
    first.pads[0].wave = 0;
    KitSpec second;
    second.name = "Seven";
    second.pads[0].wave = 1;
    CardBuilder(root)
        .kit(3, first)
        .kit(7, second)
        .kit(20, {.name = "Twenty"})
        .wave(0, 0, {.name = "Kick", .path = "00/kick.wav"})
        .wave(0, 1, {.name = "Snare", .path = "00/snare.wav"})
        .tagList();
}

class MenuCommandsTest : public ::testing::Test {
protected:
    // start() opens no card, so the empty state can be tested before openThreeKits is called.
    MenuCommandsTest() : library(harness.start()), commands(library, {}, &history) {}

    void openThreeKits() {
        writeThreeKitCard(harness.cardFolder());
        harness.open(harness.cardFolder());
    }

    LibraryHarness harness;
    RolandLibrary& library;
    // Declared after the library and before the commands, which keep working with it through the
    // pointer they are given.
    UndoEventGrouping history{library.undoManager()};
    MenuCommands commands;
};

TEST_F(MenuCommandsTest, WithoutACardOnlyTheAlwaysEnabledCommandsAre) {
    // The rules are asked directly here, without any action; the second half then confirms that
    // the actions agree with them.
    MenuCommands::Enabling state = MenuCommands::enabling(library);
    EXPECT_TRUE(state.newKit);
    for (bool goTo : state.goToKit)
        EXPECT_FALSE(goTo);
    EXPECT_FALSE(state.copySound);
    EXPECT_FALSE(state.pasteSound);
    EXPECT_FALSE(state.save);
    EXPECT_FALSE(state.undo);
    EXPECT_FALSE(state.redo);

    // The menu items show the same.
    for (int n = 1; n <= 9; ++n)
        EXPECT_FALSE(commands.goToKitAction(n)->isEnabled()) << n;
    EXPECT_FALSE(commands.copySoundAction()->isEnabled());
    EXPECT_FALSE(commands.pasteSoundAction()->isEnabled());
    EXPECT_FALSE(commands.saveAction()->isEnabled());
    EXPECT_TRUE(commands.newKitAction()->isEnabled());
    EXPECT_TRUE(commands.shortcutsAction()->isEnabled());
    EXPECT_TRUE(commands.aboutAction()->isEnabled());
    EXPECT_TRUE(commands.updatesAction()->isEnabled());
}

TEST_F(MenuCommandsTest, NewKitWithoutACardDoesNothing) {
    // New Kit stays enabled without a card, so the trigger really runs and the command itself has
    // to cope with having nothing to add to.
    commands.newKitAction()->trigger();
    EXPECT_TRUE(library.kits().empty());
    EXPECT_FALSE(library.selectedKitSlot());
}

TEST_F(MenuCommandsTest, GoToKitItemsFollowTheLoadedKits) {
    openThreeKits();
    // The card has three kits, so items 1 to 3 are enabled and 4 to 9 are not, whatever the slot
    // numbers.
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(commands.goToKitAction(n)->isEnabled(), n <= 3) << n;
}

TEST_F(MenuCommandsTest, GoToKitCountsKitsInSlotOrder) {
    openThreeKits();
    struct Case {
        int n;
        std::optional<std::int64_t> slot;
    };
    // The number is a position counted from 1, not a slot: with slots 3, 7 and 20, position 3
    // gives slot 20. Positions 0, 4 and 9 have no kit and must select nothing.
    const Case cases[] = {{1, 3}, {2, 7}, {3, 20}, {4, std::nullopt}, {9, std::nullopt},
                          {0, std::nullopt}};
    for (const Case& c : cases) {
        // Cleared before each case, since a number without a kit should leave the selection alone.
        // Without this, case 4 would still see slot 20 from case 3.
        library.setSelectedKitSlot(std::nullopt);
        commands.goToKit(c.n);
        EXPECT_EQ(library.selectedKitSlot(), c.slot) << "Go to Kit " << c.n;
    }
}

TEST_F(MenuCommandsTest, GoToKitSlotOrdersAnUnsortedList) {
    // Sorted, the slots are 0, 4 and 9, so the second is 4 and the third 9. Taking the list as it
    // stands would give 0 for the second. Slot 0 is a valid slot and has to be counted.
    std::vector<Kit> kits(3);
    kits[0].slot = 9;
    kits[1].slot = 0;
    kits[2].slot = 4;
    EXPECT_EQ(MenuCommands::goToKitSlot(kits, 2), 4);
    EXPECT_EQ(MenuCommands::goToKitSlot(kits, 3), 9);
    EXPECT_EQ(MenuCommands::goToKitSlot(kits, 4), std::nullopt);
}

TEST_F(MenuCommandsTest, TheKitShortcutsAreCommandDigits) {
    for (int n = 1; n <= 9; ++n) {
        QAction* action = commands.goToKitAction(n);
        EXPECT_EQ(action->text(), QStringLiteral("Go to Kit %1").arg(n));
        // Qt's digit keys are consecutive, so Key_0 + 3 is Key_3. Qt maps ControlModifier to the
        // Command key on macOS and to Ctrl elsewhere.
        EXPECT_EQ(action->shortcut(),
                  QKeySequence(QKeyCombination(Qt::ControlModifier,
                                               static_cast<Qt::Key>(Qt::Key_0 + n))));
    }
    EXPECT_EQ(commands.newKitAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(commands.undoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(commands.redoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    EXPECT_EQ(commands.saveAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(commands.shortcutsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+/")));
    // Copy and Paste Sound carry no shortcut at all, so a key set on either one fails here.
    EXPECT_TRUE(commands.copySoundAction()->shortcut().isEmpty());
    EXPECT_TRUE(commands.pasteSoundAction()->shortcut().isEmpty());
}

TEST_F(MenuCommandsTest, CopySoundNeedsASoundOnTheSelectedPad) {
    openThreeKits();
    library.setSelectedKitSlot(3);
    library.setSelectedPadIndex(0);
    EXPECT_TRUE(commands.copySoundAction()->isEnabled());
    library.setSelectedPadIndex(1); // no sound
    EXPECT_FALSE(commands.copySoundAction()->isEnabled());
}

TEST_F(MenuCommandsTest, PastedSoundIsOneUndoablePadChangeAndStaysPasteable) {
    openThreeKits();
    library.setSelectedKitSlot(3);
    library.setSelectedPadIndex(0);
    commands.copySoundAction()->trigger();
    // Wave 0 is a real sound, so the copied index has to be told apart from having copied nothing.
    EXPECT_EQ(library.copiedWaveIndex(), 0);
    // Copying changes no kit and so must leave nothing to undo.
    EXPECT_FALSE(commands.undoAction()->isEnabled());

    library.setSelectedKitSlot(7);
    library.setSelectedPadIndex(0);
    EXPECT_TRUE(commands.pasteSoundAction()->isEnabled());
    commands.pasteSoundAction()->trigger();
    QCoreApplication::processEvents(); // ends the event's undo group
    // Pad 0 of kit 7 held wave 1 and now has the copied wave 0.
    EXPECT_EQ(library.findKit(7)->pads()[0].wave(), 0);
    EXPECT_EQ(library.undoManager().undoActionName(), "Pad Change");
    EXPECT_TRUE(commands.undoAction()->isEnabled());
    EXPECT_TRUE(commands.saveAction()->isEnabled());
    // Pasting does not use up the copied sound, so it can go onto further pads.
    EXPECT_TRUE(commands.pasteSoundAction()->isEnabled());
    EXPECT_EQ(library.copiedWaveIndex(), 0);

    commands.undoAction()->trigger();
    EXPECT_EQ(library.findKit(7)->pads()[0].wave(), 1);
    // A single undo both restores wave 1 and empties the undo side, which proves that the paste
    // was one step and that the copy added none.
    EXPECT_FALSE(commands.undoAction()->isEnabled());
    EXPECT_TRUE(commands.redoAction()->isEnabled());
    commands.redoAction()->trigger();
    EXPECT_EQ(library.findKit(7)->pads()[0].wave(), 0);
}

TEST_F(MenuCommandsTest, NewKitLeavesTheSelectionWhereItWas) {
    openThreeKits();
    library.setSelectedKitSlot(7);
    commands.newKitAction()->trigger();
    // The card's three kits plus the new one. The selection must stay on slot 7 rather than jump
    // to the new kit.
    EXPECT_EQ(library.kits().size(), 4u);
    EXPECT_EQ(library.selectedKitSlot(), 7);
}

TEST_F(MenuCommandsTest, AFailedSaveFromTheMenuShowsNothing) {
    openThreeKits();
    library.renameKit(3, "Renamed");
    // The kits are already loaded, so the save stays available but has no folder left to write to.
    std::filesystem::remove_all(harness.cardFolder());
    ASSERT_TRUE(commands.saveAction()->isEnabled());
    commands.saveAction()->trigger();
    // Lets the save run to its failure; checking earlier could pass simply because nothing had
    // happened yet.
    testing::settle(harness);
    EXPECT_FALSE(library.isExporting());
    EXPECT_TRUE(library.hasUnsavedChanges());
    // A modal check alone would miss a message box shown without blocking, so the visible
    // top-level widgets are searched as well.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) && widget->isVisible());
}

TEST_F(MenuCommandsTest, KeyboardShortcutsSetsTheLibraryFlag) {
    commands.shortcutsAction()->trigger();
    EXPECT_TRUE(library.showingShortcutsHelp());
}

TEST_F(MenuCommandsTest, TheMenusHoldTheCommandsInOrder) {
    QMenuBar bar;
    commands.populate(bar);
    QStringList menus;
    for (QAction* menu : bar.actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Kit", "&Help"}));
    QStringList edit;
    // Menus are taken by position, 1 for Edit and 3 for Help, which is why the menu titles are
    // compared first. A separator has empty text and appears as "" in the lists.
    for (QAction* item : bar.actions()[1]->menu()->actions())
        edit << item->text();
    EXPECT_EQ(edit, (QStringList{"Undo", "Redo", "", "Copy Sound", "Paste Sound", "",
                                 "Preferences\u2026"}));
    QStringList help;
    for (QAction* item : bar.actions()[3]->menu()->actions())
        help << item->text();
    EXPECT_EQ(help, (QStringList{"Keyboard Shortcuts", "", "About Padwright",
                                 "Check for Updates\u2026"}));
}

} // namespace
} // namespace padwright
