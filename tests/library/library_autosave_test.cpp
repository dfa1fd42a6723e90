/*
 * Drives the library's autosave timer on the harness's simulated clock, so no test waits in real
 * time. The first tests read the timer's interval and due time from the main queue after a start
 * or a changed setting. The later ones make an edit, advance the clock to a tick and look at the
 * unsaved state, the card file or the waiting background jobs. In manual mode a save needs two
 * steps after its tick: runAll does the background work, then pump lets the main queue take in the
 * result.
 */
#include "save_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;

// An interval is a length, a due time a point on the simulated clock; the two agree here only
// because the clock still stands at 0.
TEST(AutoSave, AFirstStartTicksAfterThirtySeconds) {
    LibraryHarness h;
    h.start();
    EXPECT_EQ(h.platform.mainQueue.timerIntervals(), std::vector<double>{30.0});
    EXPECT_EQ(h.platform.mainQueue.timerDueTimes(), std::vector<double>{30.0});
}

TEST(AutoSave, AStoredIntervalIsUsedAndAnAssignmentRestartsTheTimer) {
    LibraryHarness h;
    // Has to be stored before start, which sets up the timer from it.
    h.platform.preferences.setDouble(RolandLibrary::autoSaveIntervalKey, 60.0);
    RolandLibrary& library = h.start();
    EXPECT_EQ(h.platform.mainQueue.timerIntervals(), std::vector<double>{60.0});
    h.platform.mainQueue.advance(10);
    library.setAutoSaveInterval(15);
    EXPECT_EQ(h.platform.preferences.doubleValue(RolandLibrary::autoSaveIntervalKey), 15.0);
    EXPECT_EQ(h.platform.mainQueue.timerIntervals(), std::vector<double>{15.0});
    // The new interval counts from the assignment: 10 seconds gone plus 15 makes 25.
    EXPECT_EQ(h.platform.mainQueue.timerDueTimes(), std::vector<double>{25.0});
}

TEST(AutoSave, TurningItOffLeavesNoTimerAndOnAgainMakesANewOne) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    library.setAutoSaveEnabled(false);
    EXPECT_EQ(h.platform.preferences.boolValue(RolandLibrary::autoSaveEnabledKey), false);
    EXPECT_EQ(h.platform.mainQueue.runningTimerCount(), 0u);
    h.platform.mainQueue.advance(5);
    library.setAutoSaveEnabled(true);
    EXPECT_EQ(h.platform.mainQueue.runningTimerCount(), 1u);
    // Switched on again at 5, the timer runs a full 30 seconds from there and keeps nothing of the
    // first one's progress.
    EXPECT_EQ(h.platform.mainQueue.timerDueTimes(), std::vector<double>{35.0});
}

TEST(AutoSave, AssigningTheValueAlreadyHeldRestartsTheTimer) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    h.platform.mainQueue.advance(20);
    library.setAutoSaveInterval(30);
    EXPECT_EQ(h.platform.mainQueue.timerDueTimes(), std::vector<double>{50.0});
    h.platform.mainQueue.advance(5);
    library.setAutoSaveEnabled(true);
    // Now at 25, so 25 + 30 = 55. The count below shows that the restart replaced the old timer
    // instead of adding one.
    EXPECT_EQ(h.platform.mainQueue.timerDueTimes(), std::vector<double>{55.0});
    EXPECT_EQ(h.platform.mainQueue.runningTimerCount(), 1u);
}

TEST(AutoSave, TheBackupPreferenceLeavesTheTimerAlone) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    h.platform.mainQueue.advance(20);
    library.setBackupBeforeSaveEnabled(false);
    // Still due at 30; a restart at 20 would have moved it to 50.
    EXPECT_EQ(h.platform.mainQueue.timerDueTimes(), std::vector<double>{30.0});
}

class AutoSaveUnusableInterval : public ::testing::TestWithParam<double> {};

TEST_P(AutoSaveUnusableInterval, CountsAsThirtySeconds) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    library.setAutoSaveInterval(GetParam());
    EXPECT_EQ(h.platform.mainQueue.timerIntervals(), std::vector<double>{30.0});
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoSaveUnusableInterval,
                         ::testing::Values(0.0, -5.0, std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity()));

// ---- ticks ----

TEST(AutoSave, ATickWithoutUnsavedChangesDoesNothing) {
    // In manual mode a save begun by the tick would stay visible as a waiting job.
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    h.openStandardCard();
    h.platform.mainQueue.advance(30);
    EXPECT_EQ(h.platform.background.waitingCount(), 0u);
    EXPECT_FALSE(h.library->isExporting());
}

TEST(AutoSave, ATickWithUnsavedChangesSaves) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.setKitLevel(0, 50);
    // Stops one second short of the tick, to show that the edit alone saves nothing.
    h.platform.mainQueue.advance(29);
    EXPECT_TRUE(library.hasUnsavedChanges());
    h.platform.mainQueue.advance(1);
    EXPECT_FALSE(library.hasUnsavedChanges());
    EXPECT_EQ(SpdDocument::parse(readFile(h.cardFolder() / "KIT/kit000.spd")).root.intValue("Level", -1), 50);
}

TEST(AutoSave, ATickWhileASaveRunsStartsNoSecondOne) {
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = h.openStandardCard();
    library.setKitLevel(0, 50);
    Captured<void> saved;
    library.save(saved.callback());
    // The requested save is still waiting when the tick comes at 30, so a count of 1 means the
    // tick added no job.
    h.platform.mainQueue.advance(30);
    EXPECT_EQ(h.platform.background.waitingCount(), 1u);

    // An edit made meanwhile is picked up by the tick after the save has finished.
    library.setKitLevel(1, 60);
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(h.platform.background.waitingCount(), 0u);
    h.platform.mainQueue.advance(30);
    EXPECT_EQ(h.platform.background.waitingCount(), 1u);
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    EXPECT_FALSE(library.hasUnsavedChanges());
}

TEST(AutoSave, AFailedAutosaveIsDroppedAndTriedAgainOnTheNextTick) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.setKitLevel(0, 50);
    // Without its KIT folder the card can't take the changed kit, so the save at 30 fails. The kit
    // has to stay dirty and the exporting state has to end, or the tick at 60 would have nothing
    // to save or be held back.
    fs::rename(h.cardFolder() / "KIT", h.temp / "KIT aside");
    h.platform.mainQueue.advance(30);
    EXPECT_TRUE(library.findKit(0)->isDirty);
    EXPECT_FALSE(library.isExporting());
    EXPECT_FALSE(library.lastError());

    fs::rename(h.temp / "KIT aside", h.cardFolder() / "KIT");
    h.platform.mainQueue.advance(30);
    EXPECT_FALSE(library.hasUnsavedChanges());
}

TEST(AutoSave, TheTimerStopsWithTheLibrary) {
    LibraryHarness h;
    h.start();
    EXPECT_EQ(h.platform.mainQueue.runningTimerCount(), 1u);
    h.subscription.reset();
    h.library.reset();
    EXPECT_EQ(h.platform.mainQueue.runningTimerCount(), 0u);
    // Passes 30 and 60, where ticks would have been due, with the library already destroyed.
    h.platform.mainQueue.advance(60);
}

TEST(AutoSave, ATickWhoseSaveWasOvertakenByALibraryTeardownDoesNothing) {
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = h.openStandardCard();
    library.setKitLevel(0, 50);
    // Fires the tick by hand and destroys the library before the queue is pumped, so whatever the
    // tick left there runs without a library and must not start a background job.
    library.autoSaveTimerFired();
    h.subscription.reset();
    h.library.reset();
    h.platform.mainQueue.pump();
    EXPECT_EQ(h.platform.background.waitingCount(), 0u);
}

} // namespace
} // namespace padwright::testing
