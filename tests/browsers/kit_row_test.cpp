/*
 * Tests a kit's row in the sidebar: its texts and menu entries, the rule for the selection after a
 * delete, and the row's rename, delete, menu and export actions. The first part calls static
 * KitRow functions on plain values or on a library. The second uses a struct that opens the
 * standard card in a real list view; there an action goes in through the view, settle lets it
 * finish, and the library, the disk or a message box shows the result.
 */
#include "../app/app_test_support.h"

#include "browsers/kit_list_model.h"
#include "browsers/kit_list_view.h"
#include "browsers/kit_row.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace padwright {
namespace {

namespace fs = std::filesystem;
using testing::CardBuilder;
using testing::KitSpec;
using testing::LibraryHarness;
using testing::settle;

// ---- texts and rules, without widgets ----

TEST(KitRowTextTest, NumbersAreSlotPlusOneInThreeDigitsOrMore) {
    struct Case {
        std::int64_t slot;
        const char* number;
        const char* spoken;
    };
    // Three digits are a minimum, so slot 999 becomes "1000" uncut. The spoken form has no leading
    // zeros.
    const Case cases[] = {{0, "001", "Kit 1"}, {41, "042", "Kit 42"}, {999, "1000", "Kit 1000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(KitRow::numberText(c.slot), QString::fromLatin1(c.number));
        EXPECT_EQ(KitRow::numberAccessibleText(c.slot), QString::fromLatin1(c.spoken));
    }
}

TEST(KitRowTextTest, AnUnnamedKitIsUntitledInTheRowAndTheDeleteTitle) {
    struct Case {
        const char* name;
        const char* shown;
        const char* deleteTitle;
    };
    // Quotes inside a name are kept as they are, so they double up with the quotes of the title.
    const Case cases[] = {
        {"Rock", "Rock", "Delete kit \"Rock\"?"},
        {"", "(untitled)", "Delete kit \"(untitled)\"?"},
        {"\"Q\"", "\"Q\"", "Delete kit \"\"Q\"\"?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KitRow::nameText(c.name), QString::fromUtf8(c.shown));
        EXPECT_EQ(KitRow::deleteTitle(c.name), QString::fromUtf8(c.deleteTitle));
    }
    EXPECT_EQ(KitRow::deleteMessage(), QStringLiteral("This can't be undone until you save to SPD-SX."));
    EXPECT_EQ(KitRow::subtitleAccessibleText("Live"), QStringLiteral("Kit subtitle: Live"));

    Kit unnamed{4, SpdNode::container("KitPrm"), true};
    // The rename field starts empty for an unnamed kit. If it started with "(untitled)", pressing
    // Return would store that text as the name.
    EXPECT_TRUE(KitRow::renameStartText(unnamed).isEmpty());
    // The spoken text joins number, name and state. Slot 4 is read as "Kit 5", and the true passed
    // above adds "Unsaved changes".
    EXPECT_EQ(KitRow::accessibleText(unnamed), QStringLiteral("Kit 5, (untitled), Unsaved changes"));
}

TEST(KitRowTextTest, TheMenuOffersPastePadsOnlyOncePadsAreCopied) {
    auto titles = [](bool copied) {
        QStringList result;
        // An entry without a command is a separator, shown here as a dash.
        for (const KitRow::MenuItem& item : KitRow::menuItems(copied))
            result << (item.command ? item.title : QStringLiteral("-"));
        return result;
    };
    EXPECT_EQ(titles(false), (QStringList{"Duplicate Kit", "Copy Pads", "-", "Rename", "Export Kit\u2026",
                                          "-", "Delete Kit"}));
    EXPECT_EQ(titles(true), (QStringList{"Duplicate Kit", "Copy Pads", "Paste Pads", "-", "Rename",
                                         "Export Kit\u2026", "-", "Delete Kit"}));
    // Paste Pads is the third entry only while pads are copied, so the index 2 below depends on
    // the true.
    auto items = KitRow::menuItems(true);
    EXPECT_EQ(items[2].helpText, QStringLiteral("Paste the copied pads here"));
    EXPECT_EQ(items.back().helpText, QStringLiteral("This can't be undone until you save to SPD-SX"));
    EXPECT_TRUE(items.back().destructive);
    EXPECT_FALSE(items.front().destructive);
}

TEST(KitRowDeleteTest, TheSelectionMovesOnlyWhenItsKitGoes) {
    struct Case {
        std::optional<std::int64_t> selected;
        std::int64_t deleted;
        std::optional<std::int64_t> after;
    };
    // With kits in slots 0, 1 and 4, deleting the selected slot 0 moves the selection to 1, and
    // deleting the selected slot 4 moves it to 0.
    const Case cases[] = {
        {0, 0, 1}, // the selected kit: the first kit left
        {4, 4, 0},
        {1, 4, 1}, // another kit: the selection stays
        {std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case opens a fresh card, because the delete takes a kit away from the one before.
        LibraryHarness harness;
        CardBuilder(harness.cardFolder()).kit(0).kit(1).kit(4).tagList();
        RolandLibrary& library = harness.open(harness.cardFolder());
        library.setSelectedKitSlot(c.selected);
        // The kit is made the latest recent entry before it goes, so the last check of the loop
        // can find it at the front.
        library.noteRecentKit(c.deleted);
        KitRow::deleteKit(library, c.deleted);
        EXPECT_EQ(library.findKit(c.deleted), nullptr);
        // The kit must leave the library's documents as well as its list of kits.
        EXPECT_EQ(library.kitDocs().count(c.deleted), 0u);
        EXPECT_EQ(library.selectedKitSlot(), c.after);
        // Not undoable, nothing unsaved; the recent entry stays, unshown.
        EXPECT_FALSE(library.undoManager().canUndo());
        EXPECT_FALSE(library.hasUnsavedChanges());
        EXPECT_EQ(library.recentKitSlots().front(), c.deleted);
    }

    LibraryHarness harness;
    // When the only kit is deleted, there is none to move to and the selection becomes empty.
    CardBuilder(harness.cardFolder()).kit(7).tagList();
    RolandLibrary& library = harness.open(harness.cardFolder());
    library.setSelectedKitSlot(7);
    KitRow::deleteKit(library, 7);
    EXPECT_EQ(library.selectedKitSlot(), std::nullopt);
}

// ---- the row's wiring in the sidebar ----

struct Sidebar {
    // The view is shown at a fixed size and settled, so its rows have real rectangles for the
    // mouse events below.
    Sidebar() : library(harness.openStandardCard()), view(library) {
        view.resize(300, 400);
        view.show();
        settle(harness);
    }

    // Gives the rename field placed over a row, or null when the row has none.
    QLineEdit* renameField(int row) const {
        return qobject_cast<QLineEdit*>(view.list()->indexWidget(view.model()->index(row)));
    }

    // The order matters: the library lives in the harness and the view uses the library. Members
    // are destroyed in reverse, so the view goes first.
    LibraryHarness harness;
    RolandLibrary& library;
    KitListView view;
};

TEST(KitRowWiringTest, ReturnStoresTheRenameAndNothingElseEndsIt) {
    Sidebar sidebar;
    RolandLibrary& library = sidebar.library;
    // A double click on the number starts nothing; one on the name starts the rename.
    QListView& list = *sidebar.view.list();
    QRect row = list.visualRect(sidebar.view.model()->index(1));
    // Twelve pixels from the left edge lies in the number column, outside the name.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(row.left() + 12, row.center().y()));
    EXPECT_EQ(sidebar.renameField(1), nullptr);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, KitRowDelegate::nameColumn(row).center());
    // The pointer is kept to show later that the same field is still there, not a new one with the
    // same text.
    QLineEdit* field = sidebar.renameField(1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Jazz"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Kit Name"));

    field->setText(QStringLiteral("Funky Drums"));
    // Leaving the field, or a change of the kit, keeps the field and its text.
    sidebar.view.list()->setFocus();
    // Changing the level updates the kit's row in the model. The open field has to survive that
    // with its unsaved text.
    library.setKitLevel(1, 90);
    settle(sidebar.harness);
    ASSERT_EQ(sidebar.renameField(1), field);
    EXPECT_EQ(field->text(), QStringLiteral("Funky Drums"));
    // Nothing reaches the library before Return.
    EXPECT_EQ(library.findKit(1)->name(), "Jazz");

    QTest::keyClick(field, Qt::Key_Return);
    settle(sidebar.harness);
    // The field accepts the whole text, but the stored name has eight characters: "Funky Drums"
    // becomes "Funky Dr".
    EXPECT_EQ(library.findKit(1)->name(), "Funky Dr");
    EXPECT_EQ(sidebar.renameField(1), nullptr);
    EXPECT_EQ(sidebar.view.model()->index(1).data().toString(), QStringLiteral("Funky Dr"));
    EXPECT_TRUE(sidebar.view.model()->index(1).data(KitListModel::dirtyRole).toBool());
}

TEST(KitRowWiringTest, TheDeleteConfirmationNamesTheKitAndOnlyDeleteDeletes) {
    Sidebar sidebar;
    RolandLibrary& library = sidebar.library;
    // The kit to be deleted is also the selected one, so the delete must move the selection to
    // slot 0.
    library.setSelectedKitSlot(1);

    sidebar.view.confirmDelete(1);
    QMessageBox* box = testing::visibleMessageBox("deleteKitConfirmation");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Delete kit \"Jazz\"?"));
    EXPECT_EQ(box->informativeText(), KitRow::deleteMessage());
    // After Cancel the kit must still be there; the box is then opened again for the real delete.
    ASSERT_TRUE(testing::clickButton(*box, QStringLiteral("Cancel")));
    settle(sidebar.harness);
    EXPECT_NE(library.findKit(1), nullptr);

    sidebar.view.confirmDelete(1);
    // The box is looked up again, since the earlier pointer belongs to the confirmation already
    // answered.
    box = testing::visibleMessageBox("deleteKitConfirmation");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(testing::clickButton(*box, QStringLiteral("Delete")));
    settle(sidebar.harness);
    EXPECT_EQ(library.findKit(1), nullptr);
    EXPECT_EQ(library.selectedKitSlot(), 0);
    EXPECT_EQ(sidebar.view.model()->rowCount(), 1);
}

TEST(KitRowWiringTest, TheMenuRunsItsCommandsOnTheRowsKit) {
    Sidebar sidebar;
    RolandLibrary& library = sidebar.library;
    // Both helpers ask the view for its current menu on each call, so they follow whichever menu
    // was made last.
    auto menuTitles = [&] {
        QStringList titles;
        for (QAction* action : sidebar.view.contextMenu()->actions())
            if (!action->isSeparator())
                titles << action->text();
        return titles;
    };
    // An unknown title triggers nothing and reports nothing; the check after the call is what
    // fails then.
    auto trigger = [&](const QString& title) {
        for (QAction* action : sidebar.view.contextMenu()->actions())
            if (action->text() == title)
                action->trigger();
        settle(sidebar.harness);
    };

    sidebar.view.makeContextMenu(0);
    EXPECT_FALSE(menuTitles().contains(QStringLiteral("Paste Pads")));
    trigger(QStringLiteral("Copy Pads"));
    ASSERT_TRUE(library.copiedPads().has_value());

    // The menu is made anew after the copy, now for the kit in slot 1, and this time it offers the
    // paste.
    sidebar.view.makeContextMenu(1);
    EXPECT_TRUE(menuTitles().contains(QStringLiteral("Paste Pads")));
    trigger(QStringLiteral("Paste Pads"));
    // The first pad's data must match in both kits, which shows that the paste went to the row's
    // kit.
    EXPECT_EQ(library.findKit(1)->pads()[0].node, library.findKit(0)->pads()[0].node);

    sidebar.view.makeContextMenu(1);
    trigger(QStringLiteral("Duplicate Kit"));
    // The copy lands in slot 2 and becomes the selected kit.
    EXPECT_EQ(library.selectedKitSlot(), 2);
    EXPECT_EQ(library.findKit(2)->name(), "Jazz Cop");
}

TEST(KitRowWiringTest, AnExportLandsInAFolderInsideTheChosenOneOrShowsCouldntExport) {
    Sidebar sidebar;
    RolandLibrary& library = sidebar.library;
    const fs::path chosen = sidebar.harness.temp / "exports";
    fs::create_directories(chosen);
    std::optional<fs::path> answer = chosen;
    std::vector<FolderRequest> requests;
    // The callback reads answer by reference, so the steps below change the chooser's reply by
    // assigning to that variable.
    sidebar.view.setFolderChoice([&](const FolderRequest& request) {
        requests.push_back(request);
        return answer;
    });

    // A name that is not one plain folder name gives way to the kit's number.
    struct Case {
        const char* name;
        const char* folder;
    };
    // As folder names, ".." would leave the chosen folder, an empty name would be that folder
    // itself and "a/b" would nest. For slot 0 each becomes "Kit 1", while the file inside keeps
    // the 0-based number, kit000.spd.
    const Case cases[] = {{"Rock", "Rock"}, {"..", "Kit 1"}, {"", "Kit 1"}, {"a/b", "Kit 1"}};
    for (const Case& c : cases) {
        library.renameKit(0, c.name);
        sidebar.view.exportKit(0);
        settle(sidebar.harness);
        EXPECT_TRUE(fs::exists(chosen / c.folder / "kit000.spd")) << c.name;
        // The folder is removed after each case. Several cases share "Kit 1", and a file left by
        // one would let the next pass without an export.
        fs::remove_all(chosen / c.folder);
    }
    // The parent of the chosen folder must stay untouched, even by the kit named "..".
    EXPECT_FALSE(fs::exists(sidebar.harness.temp / "KIT"));
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].prompt, "Export");
    EXPECT_EQ(requests[0].message, "Choose a folder to export the kit to");
    EXPECT_EQ(sidebar.view.exportAlert(), nullptr);

    // Cancelling the chooser does nothing.
    answer.reset();
    sidebar.view.exportKit(1);
    settle(sidebar.harness);
    EXPECT_EQ(sidebar.view.exportAlert(), nullptr);

    // A target that cannot be made fails with the error's text; OK clears it.
    const fs::path file = sidebar.harness.temp / "not-a-folder";
    // A plain file stands where a folder is needed. No folder can be created inside it, so the
    // export fails whatever rights the test runs with.
    testing::writeFile(file, "x");
    answer = file;
    sidebar.view.exportKit(1);
    settle(sidebar.harness);
    QMessageBox* alert = testing::visibleMessageBox("couldntExportAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Export"));
    ASSERT_TRUE(sidebar.view.exportError().has_value());
    // The wording is left open; the error must have some text, and the alert must show that same
    // text.
    EXPECT_FALSE(sidebar.view.exportError()->isEmpty());
    EXPECT_EQ(alert->text(), *sidebar.view.exportError());
    ASSERT_TRUE(testing::clickButton(*alert, QStringLiteral("OK")));
    settle(sidebar.harness);
    // The stored error goes away together with the alert, so the next failure starts from a clean
    // state.
    EXPECT_FALSE(sidebar.view.exportError().has_value());
    EXPECT_EQ(testing::visibleMessageBox("couldntExportAlert"), nullptr);

    // A later failure shows the alert again.
    sidebar.view.exportKit(0);
    settle(sidebar.harness);
    // The answer still names the plain file, so this export fails as well, now for the other kit.
    EXPECT_NE(testing::visibleMessageBox("couldntExportAlert"), nullptr);
    EXPECT_TRUE(sidebar.view.exportError().has_value());
}

} // namespace
} // namespace padwright
