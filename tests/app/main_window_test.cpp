#include "app_test_support.h"

#include "app/main_window.h"
#include "platform/undo_event_grouping.h"

#include <QMenuBar>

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
        window.close();
        EXPECT_TRUE(testing::answerUnsavedChangesQuestion(harness, answer));
        return !window.isVisible();
    }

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

} // namespace
} // namespace padwright
