/*
 * Runs a real main window over a standard card and checks what closing and saving do to the
 * window, the library and the card's files. The fixture opens the card, builds the window on the
 * harness's library and shows it. Tests that need unsaved work rename kit 0, then close the window
 * through closeAnswering or start a save directly. To make a save fail they delete the card folder
 * while the library still holds the card in memory.
 */
#include "app_test_support.h"

#include "app/main_window.h"
#include "platform/undo_event_grouping.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace padwright {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
        : library(harness.openStandardCard()),
          window(library, harness.platform.preferences, {}, &history) {
        window.show();
        testing::settle(harness);
    }

    // Closes the window and answers the question with the button; returns whether it closed.
    bool closeAnswering(const QString& answer) {
        // With unsaved changes, close() returns while the question is still open, so the answer is
        // given afterwards. Visibility has to be read last, because Save and Don't Save close the
        // window only once they are answered.
        window.close();
        EXPECT_TRUE(testing::answerUnsavedChangesQuestion(harness, answer));
        return !window.isVisible();
    }

    // The order of these members matters: the library reference comes from the harness, the
    // history takes the library's undo manager, and the window takes both. Destruction runs the
    // other way, so the window goes before what it points to.
    testing::LibraryHarness harness;
    RolandLibrary& library;
    UndoEventGrouping history{library.undoManager()};
    MainWindow window;
};

TEST_F(MainWindowTest, IsTheTitledDefaultSizedWindow) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Padwright"));
    EXPECT_EQ(window.size(), QSize(1200, 800));
    EXPECT_EQ(window.menuBar()->actions().size(), 4);
}

TEST_F(MainWindowTest, ClosingWithoutUnsavedChangesAsksNothing) {
    EXPECT_TRUE(window.close());
    EXPECT_EQ(testing::visibleMessageBox("unsavedChangesQuestion"), nullptr);
}

TEST_F(MainWindowTest, CancelKeepsTheWindowAndTheChanges) {
    library.renameKit(0, "Edited");
    EXPECT_FALSE(closeAnswering(QStringLiteral("Cancel")));
    EXPECT_TRUE(library.hasUnsavedChanges());
}

TEST_F(MainWindowTest, DontSaveClosesWithoutWriting) {
    std::string before = testing::readFile(harness.cardFolder() / "KIT" / "kit000.spd");
    library.renameKit(0, "Edited");
    EXPECT_TRUE(closeAnswering(QStringLiteral("Don't Save")));
    EXPECT_EQ(testing::readFile(harness.cardFolder() / "KIT" / "kit000.spd"), before);
}

TEST_F(MainWindowTest, SaveWritesTheCardThenCloses) {
    library.renameKit(0, "Edited");
    EXPECT_TRUE(closeAnswering(QStringLiteral("Save")));
    EXPECT_FALSE(library.hasUnsavedChanges());
    // 69 is the character code of E, the first letter of "Edited", so finding it shows that the
    // new name reached the file.
    EXPECT_NE(testing::readFile(harness.cardFolder() / "KIT" / "kit000.spd").find("<Nm0>69</Nm0>"),
              std::string::npos);
}

TEST_F(MainWindowTest, AFailedSaveKeepsTheWindowOpenAndSaysWhy) {
    library.renameKit(0, "Edited");
    std::filesystem::remove_all(harness.cardFolder());
    EXPECT_FALSE(closeAnswering(QStringLiteral("Save")));
    EXPECT_NE(testing::visibleMessageBox("couldntSaveAlert"), nullptr);
    EXPECT_TRUE(library.hasUnsavedChanges());
}

// The save key runs the window's save action, which reports a failure; the menu item chosen
// with the mouse keeps dropping it.
TEST_F(MainWindowTest, AFailedSaveFromTheKeyShowsCouldntSaveAndFromTheMenuItemNothing) {
    // A key shortcut fires only in the active window, so without this wait the Ctrl+S case could
    // fail for lack of focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case {
        const char* how;
        std::function<void()> save;
        bool alert;
    };
    const Case cases[] = {
        {"Ctrl+S", [this] { QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier); }, true},
        {"the menu item", [this] { window.commands().saveAction()->trigger(); }, false},
    };
    library.renameKit(0, "Edited");
    // Deleted once, before the loop, so both ways of saving meet the same failure.
    std::filesystem::remove_all(harness.cardFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The first failed save leaves the edit unsaved, which is what keeps the action enabled
        // for the second case.
        ASSERT_TRUE(window.commands().saveAction()->isEnabled());
        c.save();
        testing::settle(harness);
        EXPECT_FALSE(library.isExporting());
        EXPECT_TRUE(library.hasUnsavedChanges());
        QMessageBox* alert = testing::visibleMessageBox("couldntSaveAlert");
        EXPECT_EQ(alert != nullptr, c.alert);
        EXPECT_EQ(window.content().showingExportError().has_value(), c.alert);
        if (alert) {
            EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Save"));
            // Dismissed before the next case, which expects no alert and would otherwise find this
            // one.
            testing::clickButton(*alert, QStringLiteral("OK"));
            testing::settle(harness);
        }
    }
}

} // namespace
} // namespace padwright
