/*
 * Checks that the preferences view and the library stay in step in both directions. Clicks on the
 * view must reach the library and the stored preferences, and changes made in the library must
 * show in the view. The fixture starts a library without a card and shows the view on it; tests
 * that need a card path, a backup or unsaved edits open the standard card afterwards, with the
 * view already on screen. A fake folder chooser records its requests, so the tests can tell
 * whether a folder was asked for, and when.
 */
#include "app_test_support.h"

#include "app/elided_label.h"
#include "app/preferences_view.h"
#include "platform/path_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using testing::LibraryHarness;

TEST(PreferencesIntervalTest, OffersFourIntervals) {
    const auto& options = PreferencesView::intervalOptions();
    ASSERT_EQ(options.size(), 4u);
    // Position matters as well as content, because the picker and intervalOptionIndex both use the
    // index: 300 seconds is option 3.
    const std::pair<const char*, double> expected[] = {
        {"15 seconds", 15}, {"30 seconds", 30}, {"1 minute", 60}, {"5 minutes", 300}};
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i].label, QString::fromLatin1(expected[i].first));
        EXPECT_EQ(options[i].seconds, expected[i].second);
    }
}

TEST(PreferencesIntervalTest, OnlyTheOfferedValuesMatchAnOption) {
    EXPECT_EQ(PreferencesView::intervalOptionIndex(15), 0);
    EXPECT_EQ(PreferencesView::intervalOptionIndex(300), 3);
    EXPECT_EQ(PreferencesView::intervalOptionIndex(45), std::nullopt);
    // The match is exact: 30.5 is not rounded to the 30 second option.
    EXPECT_EQ(PreferencesView::intervalOptionIndex(30.5), std::nullopt);
}

class PreferencesViewTest : public ::testing::Test {
protected:
    // The view is shown at once because isVisible() on a child is false until its window is shown,
    // which would spoil the visibility checks.
    PreferencesViewTest() : library(harness.start()), view(library) { view.show(); }

    MemoryPreferences& stored() { return harness.platform.preferences; }

    LibraryHarness harness;
    RolandLibrary& library;
    PreferencesView view;
};

TEST_F(PreferencesViewTest, StartsFromTheLibrarysValues) {
    EXPECT_TRUE(view.autoSaveToggle()->isChecked());
    EXPECT_TRUE(view.intervalRow()->isVisible());
    EXPECT_EQ(view.intervalPicker()->currentText(), QStringLiteral("30 seconds"));
    EXPECT_TRUE(view.backupToggle()->isChecked());
    // No card is open yet, so there is no path to show.
    EXPECT_FALSE(view.pathLabel()->isVisible());
    EXPECT_EQ(view.size(), QSize(400, 560));
}

TEST_F(PreferencesViewTest, TheAutosaveToggleIsStoredAndHidesTheInterval) {
    QTest::mouseClick(view.autoSaveToggle(), Qt::LeftButton);
    EXPECT_FALSE(library.autoSaveEnabled());
    EXPECT_EQ(stored().boolValue(RolandLibrary::autoSaveEnabledKey), false);
    EXPECT_FALSE(view.intervalRow()->isVisible());

    // Changed while the interval row is hidden. When the row returns, the picker must show this
    // value and not the 30 seconds it had before.
    library.setAutoSaveInterval(60);
    QTest::mouseClick(view.autoSaveToggle(), Qt::LeftButton);
    EXPECT_TRUE(library.autoSaveEnabled());
    EXPECT_TRUE(view.intervalRow()->isVisible());
    EXPECT_EQ(view.intervalPicker()->currentText(), QStringLiteral("1 minute"));
}

TEST_F(PreferencesViewTest, ChoosingAnIntervalStoresItsSeconds) {
    // Setting the index from code does not emit activated, the signal QComboBox keeps for a choice
    // by the user, so the test emits it itself.
    view.intervalPicker()->setCurrentIndex(3);
    emit view.intervalPicker()->activated(3);
    EXPECT_EQ(library.autoSaveInterval(), 300.0);
    EXPECT_EQ(stored().doubleValue(RolandLibrary::autoSaveIntervalKey), 300.0);
    // The list must hold exactly one interval, so a timer still running at the earlier setting
    // would fail this.
    ASSERT_EQ(harness.platform.mainQueue.timerIntervals(), std::vector<double>{300.0});
}

TEST_F(PreferencesViewTest, AnIntervalOfNoOptionSelectsNone) {
    library.setAutoSaveInterval(45);
    // An index of -1 is QComboBox's empty selection: 45 seconds matches no option, and showing a
    // neighbouring one would misstate the setting.
    EXPECT_EQ(view.intervalPicker()->currentIndex(), -1);
}

TEST_F(PreferencesViewTest, TheBackupToggleIsStored) {
    QTest::mouseClick(view.backupToggle(), Qt::LeftButton);
    EXPECT_FALSE(library.backupBeforeSaveEnabled());
    EXPECT_EQ(stored().boolValue(RolandLibrary::backupBeforeSaveKey), false);
}

TEST_F(PreferencesViewTest, ShowBackupFolderNeedsTheFolder) {
    EXPECT_FALSE(view.showBackupButton()->isEnabled());
    // A save with backup creates the folder.
    harness.openStandardCard();
    library.renameKit(0, "Edited");
    // The result is ignored here; the check for the backup folder below is what shows that the
    // save got far enough.
    library.save([](Result<void>) {});
    testing::settle(harness);
    ASSERT_TRUE(std::filesystem::is_directory(library.backupFolder()));
    EXPECT_TRUE(view.showBackupButton()->isEnabled());

    // Turning backups off must not disable the button, since it depends on the folder existing and
    // not on the setting.
    QTest::mouseClick(view.backupToggle(), Qt::LeftButton);
    EXPECT_TRUE(view.showBackupButton()->isEnabled());
}

TEST_F(PreferencesViewTest, TheCardPathShowsOnceACardIsOpen) {
    harness.openStandardCard();
    EXPECT_TRUE(view.pathLabel()->isVisible());
    EXPECT_EQ(view.pathLabel()->text(), toQString(harness.cardFolder()));
}

TEST_F(PreferencesViewTest, ALongPathIsElidedInItsMiddle) {
    ElidedLabel label(Qt::ElideMiddle);
    // The 200 filler characters cannot fit in a width of 200 pixels, so the text has to be
    // shortened whatever the font.
    label.setText(QStringLiteral("/media/someone/SPD-SX CARD/") + QString(200, QLatin1Char('x')) +
                  QStringLiteral("/Roland/SPD-SX"));
    label.resize(200, 20);
    QString shown = label.shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/media"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("SPD-SX"))) << shown.toStdString();
    // 0x2026 is the single ellipsis character. With both ends kept, it can only stand in the
    // middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

TEST_F(PreferencesViewTest, ChangeLocationOverUnsavedChangesAsksFirst) {
    harness.openStandardCard();
    library.renameKit(0, "Edited");
    // With an answer ready, a chooser opened too early would go straight through, and its recorded
    // request would give it away.
    harness.platform.chooser.answer = harness.cardFolder();
    QTest::mouseClick(view.changeLocationButton(), Qt::LeftButton);
    // Checked twice: here while the question is still open, and again after Cancel, which must not
    // lead on to the chooser.
    EXPECT_TRUE(harness.platform.chooser.requests.empty());
    ASSERT_TRUE(testing::answerUnsavedChangesQuestion(harness, QStringLiteral("Cancel")));
    EXPECT_TRUE(harness.platform.chooser.requests.empty());
    EXPECT_TRUE(library.hasUnsavedChanges());
}

TEST_F(PreferencesViewTest, ChangeLocationWithNothingUnsavedChoosesAtOnce) {
    harness.openStandardCard();
    // No folder is supplied, so the test covers just the request and not the opening of another
    // card.
    harness.platform.chooser.answer = std::nullopt;
    QTest::mouseClick(view.changeLocationButton(), Qt::LeftButton);
    ASSERT_EQ(harness.platform.chooser.requests.size(), 1u);
    EXPECT_EQ(harness.platform.chooser.requests[0].prompt, "Choose");
}

} // namespace
} // namespace padwright
