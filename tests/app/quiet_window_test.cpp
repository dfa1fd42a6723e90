/*
 * Walks through the app's windows in one long session and requires that Qt logs no warning and
 * that no control lacks an accessible name. The order follows a user: welcome screen, failed open,
 * loaded card, save in progress, shortcuts sheet, preferences, then closing. Each stage builds on
 * the state left by the one before, so steps cannot be reordered freely. Background work runs in
 * manual mode, which lets the test look at the window while work is still pending.
 */
#include "app_test_support.h"
#include "qt_message_guard.h"
#include "unnamed_controls.h"

#include "app/main_window.h"
#include "app/preferences_view.h"
#include "app/welcome_view.h"
#include "platform/undo_event_grouping.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace padwright {
namespace {

using testing::unnamedControls;

// The window as a user meets it, start to end, makes Qt say nothing: the welcome screen (with
// and without a load error), the main window (also while it saves), the shortcuts sheet and the
// preferences. Every control on them has an accessible name.
TEST(QuietWindowTest, TheWindowsOfTheAppMakeQtSayNothing) {
    // The count is shared by the whole process, so only the difference from this starting value
    // belongs to this test. It is read before the harness exists, so that warnings from the setup
    // count too.
    const int before = testing::qtWarningCount();
    testing::LibraryHarness harness(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = harness.start();
    UndoEventGrouping history(library.undoManager());
    // Held by pointer so that the window can be destroyed before the warnings are counted at the
    // end.
    auto window = std::make_unique<MainWindow>(library, harness.platform.preferences,
                                               MenuCommands::Handlers{}, &history);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    testing::settle(harness);
    EXPECT_TRUE(window->content().isShowingWelcome());
    EXPECT_EQ(unnamedControls(*window), "");

    // An empty folder holds no card, so opening it brings up the load error on the welcome screen.
    std::filesystem::create_directories(harness.temp / "empty");
    library.openFolder(harness.temp / "empty");
    testing::finishBackgroundWork(harness);
    EXPECT_TRUE(window->content().welcome()->errorLabel()->isVisible());

    testing::CardBuilder::standard(harness.cardFolder());
    library.openFolder(harness.cardFolder());
    testing::finishBackgroundWork(harness);
    EXPECT_FALSE(window->content().isShowingWelcome());
    library.renameKit(0, "Edited");
    window->content().save();
    // The save has started, but its work waits for finishBackgroundWork below, so this checks the
    // names as they are during saving.
    EXPECT_EQ(unnamedControls(*window), "");
    testing::finishBackgroundWork(harness);

    library.setShowingShortcutsHelp(true);
    testing::settle(harness);
    // The sheet is used through this pointer in the next lines, so the test has to stop here if it
    // is missing.
    ASSERT_NE(window->content().shortcutsSheet(), nullptr);
    EXPECT_TRUE(window->content().shortcutsSheet()->isVisible());
    EXPECT_EQ(unnamedControls(*window->content().shortcutsSheet()), "");
    QTest::keyClick(window->content().shortcutsSheet(), Qt::Key_Escape);
    testing::settle(harness);

    QWidget* preferences = PreferencesView::makeWindow(library, window.get());
    preferences->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences));
    testing::settle(harness);
    EXPECT_EQ(unnamedControls(*preferences), "");
    preferences->close();

    window->close();
    // Destroying the window can itself make Qt warn, so this and the events that follow come
    // before the final count.
    window.reset();
    testing::settle(harness);
    EXPECT_EQ(testing::qtWarningCount() - before, 0);
}

} // namespace
} // namespace padwright
