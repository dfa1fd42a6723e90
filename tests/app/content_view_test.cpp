/*
 * Checks the main window's content at two levels: the static text and rule functions are called
 * directly, and a real ContentView is driven over a library the harness sets up. The base fixture
 * owns the harness and builds the view on first use; derived fixtures add a second card opening
 * over an edited one, and folder drops. Tests change the library or send mouse, key and drop
 * events, run both event queues with settle, then compare widgets, library state and files on
 * disk. In manual background mode, queued work waits until the test runs it, so the states in
 * between can be examined.
 */
#include "app_test_support.h"

#include "app/content_view.h"
#include "app/elided_label.h"
#include "app/palette.h"
#include "app/welcome_view.h"
#include "platform/path_text.h"

#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using testing::CardBuilder;
using testing::LibraryHarness;
using testing::settle;

// ---- the texts and rules, without widgets ----

TEST(ContentViewTextTest, CountsNameTheirNounInTheSingularOnlyForOne) {
    // The noun goes in as a singular and the function adds the s. Zero is tested beside the larger
    // counts because it takes the plural too: 0 gives "0 kits", 1 gives "1 kit".
    struct Case {
        std::size_t count;
        const char* noun;
        const char* text;
    };
    const Case cases[] = {{0, "kit", "0 kits"},       {1, "kit", "1 kit"},
                          {12, "kit", "12 kits"},     {1, "sample", "1 sample"},
                          {340, "sample", "340 samples"}, {0, "sample", "0 samples"}};
    for (const Case& c : cases)
        EXPECT_EQ(ContentView::countText(c.count, QString::fromLatin1(c.noun)),
                  QString::fromLatin1(c.text));
}

TEST(ContentViewTextTest, TheSaveButtonHasThreeLooks) {
    // The shortcut is spelled by QKeySequence in the platform's own form, so the expected text
    // also holds where Ctrl+S is displayed with other symbols, as on macOS.
    const QString help = QStringLiteral("Save changes to the SPD-SX card (%1)")
                             .arg(QKeySequence(QStringLiteral("Ctrl+S"))
                                      .toString(QKeySequence::NativeText));
    // The first argument says whether there are unsaved changes, the second whether a save is
    // running. The button is enabled only for changes without a running save.
    auto clean = ContentView::saveButtonLook(false, false);
    EXPECT_FALSE(clean.showsProgress);
    EXPECT_EQ(clean.label, QStringLiteral("Save"));
    EXPECT_FALSE(clean.enabled);
    EXPECT_FALSE(clean.unsavedTint);
    EXPECT_EQ(clean.helpText, QStringLiteral("No changes to save"));

    auto edited = ContentView::saveButtonLook(true, false);
    EXPECT_FALSE(edited.showsProgress);
    EXPECT_EQ(edited.label, QStringLiteral("Save \u25CF"));
    EXPECT_TRUE(edited.enabled);
    EXPECT_TRUE(edited.unsavedTint);
    EXPECT_EQ(edited.helpText, help);

    // Label and tint are not compared for this state, because the progress display stands in the
    // button's place while a save runs.
    auto saving = ContentView::saveButtonLook(true, true);
    EXPECT_TRUE(saving.showsProgress);
    EXPECT_FALSE(saving.enabled);
}

TEST(ContentViewTextTest, ThePathPillShowsThePathOrNotLoaded) {
    EXPECT_EQ(ContentView::cardPathText(std::nullopt), QStringLiteral("Not loaded"));
    EXPECT_EQ(ContentView::cardPathText(std::string("/media/me/SPD/Roland/SPD-SX")),
              QStringLiteral("/media/me/SPD/Roland/SPD-SX"));
    EXPECT_EQ(ContentView::tagsHelpText(),
              QStringLiteral("Manage sample tags (%1)")
                  .arg(QKeySequence(QStringLiteral("Ctrl+T")).toString(QKeySequence::NativeText)));
}

TEST(ContentViewTextTest, OnlyALocalFolderFirstInTheDropCounts) {
    TempFolder temp;
    std::filesystem::create_directories(temp / "a");
    // The file really exists, so its refusal below rests on it being a file and not on a missing
    // path.
    testing::writeFile(temp / "file.txt", "x");
    // Builds a drop from local paths, keeping their order, since the rule depends on which one
    // comes first.
    auto drop = [](std::vector<std::filesystem::path> paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls << QUrl::fromLocalFile(toQString(path));
        data.setUrls(urls);
        return ContentView::droppedFolder(data);
    };
    using Paths = std::vector<std::filesystem::path>;
    // The same two paths give opposite results by order: with the folder in front the answer is
    // that folder, with the file in front it is nothing, as the rule does not search on for a
    // later folder.
    EXPECT_EQ(drop(Paths{temp / "a", temp / "file.txt"}), temp / "a");
    EXPECT_EQ(drop(Paths{temp / "file.txt", temp / "a"}), std::nullopt);
    EXPECT_EQ(drop(Paths{}), std::nullopt);
    // A web address is a valid URL but has no local path, so it counts as no folder.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/card"))});
    EXPECT_EQ(ContentView::droppedFolder(remote), std::nullopt);
}

// ---- the window content ----

class ContentViewTest : public ::testing::Test {
protected:
    // Manual mode is the default, so a save or an open stops halfway until the test runs the
    // background work. A derived fixture can pass another mode.
    explicit ContentViewTest(TestBackgroundWork::Mode mode =
                                 TestBackgroundWork::Mode::manual)
        : harness(mode), library(harness.start()) {}

    // Built on the first call, which lets a test store preferences or open a card before the view
    // exists. Later calls return the same view. The fixed size keeps layouts repeatable; the view
    // is not shown unless the test does it.
    ContentView& view() {
        if (!view_) {
            view_ = std::make_unique<ContentView>(library, harness.platform.preferences);
            view_->resize(1200, 800);
        }
        return *view_;
    }

    void openStandardCard() { harness.openStandardCard(); }

    // Clicks the real button and returns with the export started. In manual mode the caller must
    // still run finishBackgroundWork. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void save() {
        ASSERT_TRUE(view().saveButton()->isEnabled());
        QTest::mouseClick(view().saveButton(), Qt::LeftButton);
        settle(harness);
    }

    // The order of these members matters: library is initialised from harness.start(), so harness
    // must be built first, and view_ comes last so that it is destroyed while the library and
    // preferences it was given still exist.
    LibraryHarness harness;
    RolandLibrary& library;
    std::unique_ptr<ContentView> view_;
};

TEST_F(ContentViewTest, TheWelcomeScreenShowsUntilACardIsLoaded) {
    EXPECT_TRUE(view().isShowingWelcome());
    // isVisibleTo asks whether the label would appear if the view were shown. Plain isVisible
    // would be false for every child here, because the view itself is still hidden.
    EXPECT_FALSE(view().welcome()->errorLabel()->isVisibleTo(&view()));
    openStandardCard();
    EXPECT_FALSE(view().isShowingWelcome());
    EXPECT_EQ(view().pathLabel()->text(), toQString(harness.cardFolder()));
}

TEST_F(ContentViewTest, ALongCardPathShowsItsEnd) {
    // A folder name of 120 letters cannot fit in the 160 pixels set below, so the label is forced
    // to shorten the path.
    std::filesystem::path deep = harness.temp / std::string(120, 'd') / "Roland" / "SPD-SX";
    CardBuilder::standard(deep);
    harness.open(deep);
    ElidedLabel* path = view().pathLabel();
    path->resize(160, path->height());
    QString shown = path->shownText();
    // 0x2026 is the ellipsis character. It must stand in front, which means the cut falls on the
    // start of the path and the card folder at its end stays readable.
    EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Roland/SPD-SX"))) << shown.toStdString();
}

TEST_F(ContentViewTest, TheStatusBarCountsKitsAndSamples) {
    CardBuilder(harness.cardFolder())
        .kit(0, {.name = "Solo"})
        .wave(0, 0, {.name = "Kick"})
        .tagList();
    harness.open(harness.cardFolder());
    // This is the first call of view(), after the card was opened, so the labels must be filled
    // when the view is built and not only when the library later changes.
    EXPECT_EQ(view().kitCountLabel()->text(), QStringLiteral("1 kit"));
    EXPECT_EQ(view().sampleCountLabel()->text(), QStringLiteral("1 sample"));
    EXPECT_FALSE(view().unsavedBadge()->isVisibleTo(&view()));
}

TEST_F(ContentViewTest, TheWindowGivesTheSampleBrowserTheRoomItAsksForAndTheEditorTheRest) {
    CardBuilder(harness.cardFolder()).kit(0, {.name = "Solo"}).tagList();
    harness.open(harness.cardFolder());
    // Only the sample browser is replaced, by an empty widget with a minimum width of 420, so the
    // result does not depend on what a real browser contains.
    ContentColumns columns = ContentColumns::placeholders();
    columns.sampleBrowser = [](RolandLibrary&, SamplePlayer&, QWidget* parent) {
        auto* browser = new QWidget(parent);
        browser->setMinimumWidth(420);
        return browser;
    };
    // A separate window is needed because the columns are passed to the constructor. It is shown
    // and settled before measuring, since the splitter has its final sizes only after the layout
    // has run.
    ContentView window(library, harness.platform.preferences, columns);
    window.resize(1200, 800);
    window.show();
    settle(harness);
    const QList<int> sizes = window.splitter()->sizes();
    ASSERT_EQ(sizes.size(), 3);
    // Of the 1200 pixels, 420 go to the browser and 780 remain. The two lower bounds below add up
    // to 520 + 200 = 720, which leaves 60 for the splitter handles and rounding.
    EXPECT_EQ(sizes[2], 420);
    // The editor's widest parts (the trigger row, the two sliders) keep their room.
    EXPECT_GE(sizes[1], 520);
    EXPECT_GE(sizes[0], 200);
}

TEST_F(ContentViewTest, ACardWithoutKitsReadsZeroKits) {
    CardBuilder card(harness.cardFolder());
    // Spreads the waves over folders of 100 so that no two share a place: n = 0 goes to folder 2,
    // number 0, and n = 339 to folder 5, number 39.
    for (int n = 0; n < 340; ++n)
        card.wave(2 + n / 100, n % 100, {.name = "S"});
    card.tagList();
    harness.open(harness.cardFolder());
    EXPECT_EQ(view().kitCountLabel()->text(), QStringLiteral("0 kits"));
    EXPECT_EQ(view().sampleCountLabel()->text(), QStringLiteral("340 samples"));
}

TEST_F(ContentViewTest, TheSaveButtonGoesThroughEditSaveAndSuccess) {
    openStandardCard();
    ContentView& v = view();
    EXPECT_EQ(v.saveButton()->text(), QStringLiteral("Save"));
    EXPECT_FALSE(v.saveButton()->isEnabled());
    EXPECT_EQ(v.saveButton()->toolTip(), QStringLiteral("No changes to save"));

    // The library is changed directly and the widgets are read without settle in between, so the
    // view has to follow the change at once.
    library.renameKit(0, "Edited");
    EXPECT_EQ(v.saveButton()->text(), QStringLiteral("Save \u25CF"));
    EXPECT_TRUE(v.saveButton()->isEnabled());
    EXPECT_EQ(v.saveButton()->palette().color(QPalette::ButtonText), Palette::red());
    EXPECT_TRUE(v.unsavedBadge()->isVisibleTo(&v));

    save(); // the worker waits in the background
    EXPECT_TRUE(library.isExporting());
    // The progress display and the button swap places. The button is also disabled, so that being
    // hidden is not the only thing that stops a second save.
    EXPECT_TRUE(v.saveProgress()->isVisibleTo(&v));
    EXPECT_FALSE(v.saveButton()->isVisibleTo(&v));
    EXPECT_FALSE(v.saveButton()->isEnabled());

    // Runs the waiting export and then the main-queue work that reports its result; only after
    // both does the button return to its clean look.
    testing::finishBackgroundWork(harness);
    EXPECT_FALSE(library.isExporting());
    EXPECT_TRUE(v.saveButton()->isVisibleTo(&v));
    EXPECT_EQ(v.saveButton()->text(), QStringLiteral("Save"));
    EXPECT_FALSE(v.saveButton()->isEnabled());
    EXPECT_EQ(v.saveButton()->toolTip(), QStringLiteral("No changes to save"));
    EXPECT_FALSE(v.unsavedBadge()->isVisibleTo(&v));
    EXPECT_FALSE(v.showingExportError());
    // 69 is the character code of the E in "Edited"; a name starting with R, such as "Rock", would
    // give 82. Finding it shows that the new name reached the disk and not just the library.
    EXPECT_NE(testing::readFile(harness.cardFolder() / "KIT" / "kit000.spd").find("<Nm0>69</Nm0>"),
              std::string::npos);
}

// The colour of the icon's inked pixels (they are all one colour).
QColor inkOf(const QIcon& icon) {
    QImage image = icon.pixmap(24, 24).toImage();
    // Takes the first fully opaque pixel, row by row. Soft edge pixels are skipped because partial
    // transparency can shift their stored colour slightly.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return image.pixelColor(x, y);
    // An icon without a single opaque pixel gives an invalid colour.
    return {};
}

TEST_F(ContentViewTest, TheToolbarImagesTakeTheirLabelsColours) {
    openStandardCard();
    ContentView& v = view();
    // rgb() leaves the transparency out, so just the colour itself is compared.
    EXPECT_EQ(inkOf(v.tagsButton()->icon()).rgb(), Palette::blue().rgb());
    EXPECT_EQ(inkOf(v.saveButton()->icon()).rgb(), Palette::secondaryText(v.palette()).rgb());
    library.renameKit(0, "Edited");
    EXPECT_EQ(inkOf(v.saveButton()->icon()).rgb(), Palette::red().rgb());
}

TEST_F(ContentViewTest, AFailedSaveShowsCouldntSaveAndKeepsTheChanges) {
    openStandardCard();
    view().show();
    library.renameKit(0, "Edited");
    std::filesystem::remove_all(harness.cardFolder()); // the card was taken out
    // The button is still enabled although the folder is gone. The failure is looked for after the
    // background work has run.
    save();
    testing::finishBackgroundWork(harness);

    // This has to be an ASSERT, because the following lines dereference the message.
    ASSERT_TRUE(view().showingExportError());
    EXPECT_FALSE(view().showingExportError()->isEmpty());
    QMessageBox* alert = testing::visibleMessageBox("couldntSaveAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Save"));
    // The title is the window's; the body is the failure's text alone.
    EXPECT_EQ(alert->text(), *view().showingExportError());
    EXPECT_TRUE(alert->informativeText().isEmpty());
    EXPECT_EQ(view().saveButton()->text(), QStringLiteral("Save \u25CF"));
    EXPECT_TRUE(view().saveButton()->isEnabled());

    // Dismissing the alert clears the view's error but not the library's changes, so the user can
    // save again.
    ASSERT_TRUE(testing::clickButton(*alert, QStringLiteral("OK")));
    settle(harness);
    EXPECT_FALSE(view().showingExportError());
    EXPECT_EQ(testing::visibleMessageBox("couldntSaveAlert"), nullptr);
    EXPECT_TRUE(library.hasUnsavedChanges());
}

TEST_F(ContentViewTest, StartReopensTheBookmarkedCardAndTheLastKit) {
    CardBuilder::standard(harness.cardFolder());
    std::string path = harness.cardFolder().string();
    // The bookmark is the card's path as plain bytes. The card exists on disk but is not opened
    // here, so start() has to find it through this value alone.
    harness.platform.preferences.setBytes(RolandLibrary::bookmarkKey, Bytes(path.begin(), path.end()));
    harness.platform.preferences.setInteger(ContentView::lastKitSlotKey, 1);
    view().start();
    // In manual mode start() leaves the reading waiting, and this completes it. The call needs no
    // testing:: prefix because argument-dependent lookup finds the function through
    // LibraryHarness.
    finishBackgroundWork(harness);
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(library.selectedKitSlot(), 1);
    EXPECT_EQ(view().kitEditor()->isVisibleTo(&view()), true);
    EXPECT_FALSE(view().selectKitPrompt()->isVisibleTo(&view()));
}

TEST_F(ContentViewTest, AStoredSlotOfNoKitShowsSelectAKit) {
    // The standard card has kits in slots 0 and 1 only, so 55 names an empty slot.
    harness.platform.preferences.setInteger(ContentView::lastKitSlotKey, 55);
    openStandardCard();
    view().start();
    // The library keeps a selection that matches no kit; the view responds by building no editor
    // and showing the prompt.
    EXPECT_EQ(library.selectedKitSlot(), 55);
    EXPECT_EQ(view().kitEditor(), nullptr);
    EXPECT_TRUE(view().selectKitPrompt()->isVisibleTo(&view()));

    // Choosing an existing kit creates the editor and replaces the stored 55 with 1.
    library.setSelectedKitSlot(1);
    EXPECT_NE(view().kitEditor(), nullptr);
    EXPECT_EQ(harness.platform.preferences.integerValue(ContentView::lastKitSlotKey), 1);
}

TEST_F(ContentViewTest, StartWithoutABookmarkLeavesTheWelcomeScreenWithoutError) {
    // A missing bookmark is the normal first start and not a failure, so no error may be left for
    // the welcome screen to show.
    view().start();
    EXPECT_FALSE(library.isLoaded());
    EXPECT_FALSE(library.lastError());
    EXPECT_TRUE(view().isShowingWelcome());
    EXPECT_FALSE(library.selectedKitSlot());
}

TEST_F(ContentViewTest, DeselectingKeepsTheStoredSlot) {
    openStandardCard();
    // Called for its effect: the view records the selected slot in the preferences, so it must
    // exist before the selection changes.
    view();
    library.setSelectedKitSlot(0);
    library.setSelectedKitSlot(std::nullopt);
    // Clearing the selection must not overwrite the stored 0, so the next start can still return
    // to the last kit used.
    EXPECT_EQ(harness.platform.preferences.integerValue(ContentView::lastKitSlotKey), 0);
    EXPECT_TRUE(view().selectKitPrompt()->isVisibleTo(&view()));
}

TEST_F(ContentViewTest, TheShortcutsSheetFollowsTheLibraryFlag) {
    openStandardCard();
    view().show();
    library.setShowingShortcutsHelp(true);
    ASSERT_NE(view().shortcutsSheet(), nullptr);
    EXPECT_TRUE(view().shortcutsSheet()->isVisible());
    // The link works in both directions: setting the flag opened the sheet, and closing the sheet
    // must clear the flag. settle lets the closing finish before the pointer is checked.
    QTest::keyClick(view().shortcutsSheet(), Qt::Key_Escape);
    settle(harness);
    EXPECT_EQ(view().shortcutsSheet(), nullptr);
    EXPECT_FALSE(library.showingShortcutsHelp());
}

TEST_F(ContentViewTest, TheTagsButtonOpensTheTagSheet) {
    openStandardCard();
    view().show();
    EXPECT_EQ(view().tagsButton()->toolTip(), ContentView::tagsHelpText());
    QTest::mouseClick(view().tagsButton(), Qt::LeftButton);
    ASSERT_TRUE(view().showingTagEditor());
    // The click returned while the sheet was open, so the sheet does not block, and the test can
    // close it from the same thread.
    view().tagEditorSheet()->accept();
    settle(harness);
    EXPECT_FALSE(view().showingTagEditor());
}

// ---- opening in the background (the open is held by the manual background port) ----

// Every file below the folder with its bytes.
std::map<std::filesystem::path, std::string> filesBelow(const std::filesystem::path& folder) {
    // A map sorts by path, so two snapshots compare equal whatever order the directory iterator
    // uses. The comparison shows added, removed and changed files, but not empty folders.
    std::map<std::filesystem::path, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.emplace(entry.path(), testing::readFile(entry.path()));
    return files;
}

// Gives the tests a common starting point, an edited card, and a common check that this card
// survived. The inherited manual mode keeps the second card's opening pending until a test
// releases it.
class ContentViewOpeningTest : public ContentViewTest {
protected:
    // The standard card open with an unsaved, undoable edit, and the window shown.
    void openEditedCard() {
        openStandardCard();
        view().show();
        library.renameKit(0, "Edited");
        // Closes the undo group around the rename so that it stands as one finished step, which
        // later tests can count.
        library.undoManager().endGroup();
        settle(harness);
    }

    // The old card as the edit left it, and the window taking changes again.
    void expectEditedCardKept() {
        // Also called straight after Cancel while the background work is still waiting, so
        // everything below must already hold before that work ends.
        EXPECT_EQ(library.rootURL(), harness.cardFolder());
        ASSERT_NE(library.findKit(0), nullptr);
        EXPECT_EQ(library.findKit(0)->name(), "Edited");
        EXPECT_TRUE(library.hasUnsavedChanges());
        EXPECT_TRUE(library.undoManager().canUndo());
        EXPECT_FALSE(view().openingBar()->isVisibleTo(&view()));
        // The columns and the Save button are disabled during an open; finding them enabled means
        // the window has been released.
        EXPECT_TRUE(view().splitter()->isEnabled());
        EXPECT_TRUE(view().saveButton()->isEnabled());
    }
};

TEST_F(ContentViewOpeningTest, TheWindowAnswersAndShowsProgressWhileACardOpens) {
    openEditedCard();
    CardBuilder::standard(harness.temp / "Other Card");
    library.openFolder(harness.temp / "Other Card");
    settle(harness);

    // Nothing is read yet, and the window goes on handling events and drawing.
    EXPECT_EQ(harness.platform.background.waitingCount(), 1u);
    bool answered = false;
    // A queued call runs only when the event loop reaches it, so the flag turning true shows that
    // the pending open does not block the window's thread.
    QMetaObject::invokeMethod(&view(), [&answered] { answered = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(view().grab().isNull());
    EXPECT_TRUE(view().openingBar()->isVisible());
    // Only the folder's last name appears, in curly quotes and followed by an ellipsis, not the
    // whole path.
    EXPECT_EQ(view().openingLabel()->text(), QStringLiteral("Opening \u201COther Card\u201D\u2026"));
    EXPECT_EQ(view().openingCountLabel()->text(), QStringLiteral("Listing folders\u2026"));
    EXPECT_EQ(view().openingProgress()->maximum(), 0); // busy until the files are counted
    EXPECT_TRUE(view().cancelOpenButton()->isEnabled());
    EXPECT_FALSE(view().splitter()->isEnabled());
    EXPECT_FALSE(view().saveButton()->isEnabled());

    // The files are read; their count and the progress arrive before the card is replaced.
    harness.platform.background.runAll();
    // Stops pumping as soon as the file count is known. settle would run on until the card was
    // replaced, and this state could no longer be seen. The condition tests opening() first
    // because it is empty when no open is running.
    ASSERT_TRUE(harness.platform.mainQueue.pumpUntil(
        [&] { return library.opening() && library.opening()->fileCount; }));
    QCoreApplication::processEvents();
    // Two kits, three samples and the tag list.
    EXPECT_EQ(view().openingCountLabel()->text(), QStringLiteral("6 of 6 files"));
    EXPECT_EQ(view().openingProgress()->maximum(), 6);
    EXPECT_EQ(view().openingProgress()->value(), 6);
    EXPECT_EQ(library.rootURL(), harness.cardFolder());
    // All files are read by now, yet the old card is still in place. The exchange is a later step
    // on the main queue, which this call runs.
    settle(harness);
    EXPECT_EQ(library.rootURL(), harness.temp / "Other Card");
}

enum class OpenEnding { cancel, failure, success };

class ContentViewOpenEndingTest : public ContentViewOpeningTest,
                                  public ::testing::WithParamInterface<OpenEnding> {};

// Cancel and a failure leave the open card with its unsaved changes and undo steps (a failure
// says why); a successful open replaces them and empties the undo lists.
TEST_P(ContentViewOpenEndingTest, OnlyACompleteOpenReplacesTheCard) {
    openEditedCard();
    const std::filesystem::path other = harness.temp / "other";
    CardBuilder::standard(other);
    // Only the second kit is damaged, so the open must fail as a whole even though the rest of the
    // card is readable.
    if (GetParam() == OpenEnding::failure)
        testing::writeFile(other / "KIT" / "kit001.spd", "x");
    library.openFolder(other);
    settle(harness);
    ASSERT_TRUE(view().openingBar()->isVisible());
    if (GetParam() == OpenEnding::cancel) {
        QTest::mouseClick(view().cancelOpenButton(), Qt::LeftButton);
        expectEditedCardKept(); // at once, before the reading stops
    }
    // After Cancel the waiting read still gets its turn here. Its result must be dropped, which is
    // why the kept card is checked a second time below.
    finishBackgroundWork(harness);

    if (GetParam() == OpenEnding::success) {
        EXPECT_EQ(library.rootURL(), other);
        EXPECT_EQ(library.findKit(0)->name(), "Rock");
        EXPECT_FALSE(library.hasUnsavedChanges());
        EXPECT_FALSE(library.undoManager().canUndo());
        EXPECT_FALSE(library.undoManager().canRedo());
        EXPECT_FALSE(view().openingBar()->isVisibleTo(&view()));
        EXPECT_EQ(view().couldntOpenAlert(), nullptr);
        return;
    }
    expectEditedCardKept();
    if (GetParam() == OpenEnding::cancel) {
        EXPECT_FALSE(library.lastError());
        EXPECT_EQ(view().couldntOpenAlert(), nullptr);
        return;
    }
    // The file holds just "x", so parsing stops at position 0, where "<" was wanted. Building the
    // text from the error type keeps the test independent of its wording.
    const std::string parseError = SpdParseError::unexpectedByte("<", 0).description();
    EXPECT_EQ(library.lastError(), parseError);
    ASSERT_NE(view().couldntOpenAlert(), nullptr);
    EXPECT_TRUE(view().couldntOpenAlert()->isVisible());
    EXPECT_EQ(view().couldntOpenAlert()->text(), QString::fromStdString(parseError));
    view().couldntOpenAlert()->close();
}

INSTANTIATE_TEST_SUITE_P(Endings, ContentViewOpenEndingTest,
                         ::testing::Values(OpenEnding::cancel, OpenEnding::failure, OpenEnding::success));

// While a card opens, edits, the Save button, a save and the autosave tick leave the card being
// replaced, in memory and on disk, as it was.
TEST_F(ContentViewOpeningTest, NothingChangesOrWritesTheCardBeingReplaced) {
    openEditedCard();
    // The rename so far lives only in memory, so this snapshot holds the files as they were before
    // the edit.
    const auto before = filesBelow(harness.cardFolder());
    CardBuilder::standard(harness.temp / "other");
    library.openFolder(harness.temp / "other");
    settle(harness);

    // Different kinds of edit are tried while the open is pending. Most of these calls are not
    // checked here; their refusal shows in the comparisons at the end.
    library.renameKit(0, "Attempted");
    library.setWaveTag(0, 2);
    library.deleteWave(200);
    EXPECT_FALSE(library.createBlankKit());
    // The click meets a disabled button. The direct save below bypasses the button, so the
    // library's own refusal is tested as well.
    QTest::mouseClick(view().saveButton(), Qt::LeftButton);
    std::optional<std::string> saveError;
    library.save([&saveError](Result<void> result) {
        if (!result)
            saveError = result.error();
    });
    // Moves time just past the autosave interval, so a tick falls due while the open is still
    // pending.
    harness.platform.mainQueue.advance(library.autoSaveInterval() + 1);
    settle(harness);
    // The refusal goes to the caller's callback: no export starts and the window shows no alert.
    EXPECT_EQ(saveError, std::string(LibraryError::text(LibraryError::Code::opening)));
    EXPECT_FALSE(library.isExporting());
    EXPECT_EQ(view().couldntSaveAlert(), nullptr);

    // The open is cancelled rather than completed, because a successful open would replace the old
    // card and hide what the attempts had done to it.
    QTest::mouseClick(view().cancelOpenButton(), Qt::LeftButton);
    finishBackgroundWork(harness);
    expectEditedCardKept();
    // The one group is the rename made before the open. Refused edits must not leave a group
    // behind, not even an empty one.
    EXPECT_EQ(library.undoManager().undoGroupCount(), 1u);
    EXPECT_EQ(library.wave(0)->tag(), 0);
    EXPECT_NE(library.findWave(200), nullptr);
    EXPECT_EQ(library.kits().size(), 2u);
    EXPECT_EQ(filesBelow(harness.cardFolder()), before);
}

// ---- the folder drop ----

class ContentViewDropTest : public ContentViewTest {
protected:
    // Inlined mode runs background work on the spot, so a drop followed by settle completes the
    // open without finishBackgroundWork.
    ContentViewDropTest() : ContentViewTest(TestBackgroundWork::Mode::inlined) {}

    // Drags the folders over the view and drops them; true when the drop was accepted.
    bool drop(std::initializer_list<std::filesystem::path> folders) {
        // Both events hold only a pointer to this object, so it has to outlive them.
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& folder : folders)
            urls << QUrl::fromLocalFile(toQString(folder));
        data.setUrls(urls);
        QPoint at(100, 100);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &enter);
        // Qt sends no drop to a widget that refused the drag, so the helper stops here as well.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &dropped);
        settle(harness);
        // Tells whether the drop was taken, not whether a card opened: a folder that is no card is
        // accepted too.
        return dropped.isAccepted();
    }
};

TEST_F(ContentViewDropTest, OnlyTheFirstDroppedFolderOpensForThisRun) {
    CardBuilder::standard(harness.temp / "first");
    // This card has a single kit, so the count of two kits below tells the first folder from the
    // second.
    CardBuilder(harness.temp / "second").kit(5).tagList();
    view().show();
    ASSERT_TRUE(drop({harness.temp / "first", harness.temp / "second", harness.temp.path()}));
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(library.rootURL(), harness.temp / "first");
    EXPECT_EQ(library.kits().size(), 2u);
    // No bookmark is stored for a dropped folder, so the next start does not reopen it.
    EXPECT_FALSE(harness.platform.preferences.bytesValue(RolandLibrary::bookmarkKey));
}

TEST_F(ContentViewDropTest, AFolderThatIsNoCardKeepsTheOpenCard) {
    openStandardCard();
    view().show();
    std::filesystem::create_directories(harness.temp / "empty");
    // Any folder is accepted at the drop; whether it holds a card comes out only when it is
    // opened.
    ASSERT_TRUE(drop({harness.temp / "empty"}));
    EXPECT_EQ(library.rootURL(), harness.cardFolder());
    ASSERT_TRUE(library.lastError());
    EXPECT_FALSE(view().isShowingWelcome());
}

TEST_F(ContentViewDropTest, AFileIsRefused) {
    testing::writeFile(harness.temp / "notes.txt", "x");
    EXPECT_FALSE(drop({harness.temp / "notes.txt"}));
    EXPECT_FALSE(library.isLoaded());
}

TEST_F(ContentViewDropTest, ADropOverUnsavedChangesAsksFirst) {
    openStandardCard();
    view().show();
    CardBuilder(harness.temp / "other").kit(9).tagList();
    library.renameKit(0, "Edited");

    // The drop returns while the question is still on screen, so the answer can be given in a
    // separate step.
    ASSERT_TRUE(drop({harness.temp / "other"}));
    ASSERT_TRUE(testing::answerUnsavedChangesQuestion(harness, QStringLiteral("Cancel")));
    EXPECT_EQ(library.rootURL(), harness.cardFolder());
    EXPECT_TRUE(library.hasUnsavedChanges());

    ASSERT_TRUE(drop({harness.temp / "other"}));
    // One answer leads to two steps in order: the edited card is written first, then the other one
    // opens. Both are complete when the helper returns.
    ASSERT_TRUE(testing::answerUnsavedChangesQuestion(harness, QStringLiteral("Save")));
    EXPECT_EQ(library.rootURL(), harness.temp / "other");
    EXPECT_NE(testing::readFile(harness.cardFolder() / "KIT" / "kit000.spd").find("<Nm0>69</Nm0>"),
              std::string::npos);
}

TEST_F(ContentViewDropTest, DontSaveOpensTheDroppedCardWithoutWriting) {
    openStandardCard();
    view().show();
    CardBuilder(harness.temp / "other").kit(9).tagList();
    // Read before the edit, so equal bytes at the end mean that the rename was never written.
    std::string before = testing::readFile(harness.cardFolder() / "KIT" / "kit000.spd");
    library.renameKit(0, "Edited");
    ASSERT_TRUE(drop({harness.temp / "other"}));
    // The button is found by exact text, so the apostrophe has to be the same character as on the
    // button.
    ASSERT_TRUE(testing::answerUnsavedChangesQuestion(harness, QStringLiteral("Don't Save")));
    EXPECT_EQ(library.rootURL(), harness.temp / "other");
    EXPECT_EQ(testing::readFile(harness.cardFolder() / "KIT" / "kit000.spd"), before);
}

} // namespace
} // namespace padwright
