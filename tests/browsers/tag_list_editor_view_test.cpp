/*
 * Drives the tag name sheet with simulated key presses and compares three things after each step:
 * the text in a field, the name stored in the library, and the number of undo groups. Each test
 * opens its own card in a fresh harness, builds the view on that library and calls settle before
 * it reads widgets. The undo manager belongs to the library, so the tests close groups on it by
 * hand to decide which keystrokes form one step.
 */
#include "../app/app_test_support.h"
#include "../app/unnamed_controls.h"

#include "browsers/tag_list_editor_view.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using testing::CardBuilder;
using testing::LibraryHarness;
using testing::settle;

// The cast gives null when the tag has no field or the widget isn't a line edit, so tests assert
// the result before they use it.
QLineEdit* field(const TagListEditorView& view, int tag) {
    return qobject_cast<QLineEdit*>(view.nameField(tag));
}

TEST(TagListEditorViewTest, OneRowPerTagNumberedFromZeroInFileOrder) {
    LibraryHarness harness;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("Tag" + std::to_string(i));
    CardBuilder(harness.cardFolder()).kit(0).tagList(names);
    RolandLibrary& library = harness.open(harness.cardFolder());
    TagListEditorView view(library);
    view.show();
    settle(harness);

    ASSERT_EQ(view.list()->model()->rowCount(), 20);
    // The first and last rows are enough to catch numbering that starts at one or stops short: row
    // 0 must carry "0" and row 19 must carry "19".
    for (int tag : {0, 19}) {
        EXPECT_EQ(view.list()->model()->index(tag, 0).data(Qt::UserRole).toString(), QString::number(tag));
        ASSERT_NE(field(view, tag), nullptr);
        EXPECT_EQ(field(view, tag)->text(), QString::fromStdString(names[tag]));
        EXPECT_EQ(field(view, tag)->placeholderText(), QStringLiteral("Tag Name"));
    }
    EXPECT_EQ(testing::unnamedControls(view), "");
    view.doneButton()->click();
    EXPECT_FALSE(view.isVisible());
}

TEST(TagListEditorViewTest, EveryKeystrokeRenamesAndTheNameStopsAtTwelve) {
    LibraryHarness harness;
    CardBuilder(harness.cardFolder()).kit(0).tagList({"", "Snare"});
    RolandLibrary& library = harness.open(harness.cardFolder());
    TagListEditorView view(library);
    view.show();
    settle(harness);
    QLineEdit* name = field(view, 0);
    ASSERT_NE(name, nullptr);
    UndoManager& undo = library.undoManager();

    for (QChar c : QStringLiteral("Perc1")) {
        // Closing the group after each key makes each letter its own step, which is why "Perc1"
        // counts as five groups and takes five undos to empty.
        QTest::keyClicks(name, QString(c));
        undo.endGroup();
    }
    EXPECT_EQ(library.tagList()->name(0), "Perc1");
    EXPECT_EQ(undo.undoGroupCount(), 5u);
    EXPECT_TRUE(library.tagList()->isDirty);
    for (int step = 0; step < 5; ++step)
        undo.undo();
    settle(harness);
    EXPECT_EQ(library.tagList()->name(0), "");
    EXPECT_TRUE(name->text().isEmpty());
    for (int step = 0; step < 5; ++step)
        undo.redo();
    settle(harness);
    EXPECT_EQ(name->text(), QStringLiteral("Perc1"));

    // "Perc1" has five characters and these seven bring it to twelve, the longest name the field
    // takes.
    QTest::keyClicks(name, QStringLiteral("2345678"));
    undo.endGroup();
    EXPECT_EQ(library.tagList()->name(0), "Perc12345678");
    std::size_t steps = undo.undoGroupCount();
    QTest::keyClicks(name, QStringLiteral("9"));
    undo.endGroup();
    EXPECT_EQ(name->text(), QStringLiteral("Perc12345678"));
    // The refused thirteenth character must not leave an empty undo step behind, so the count
    // stays as it was.
    EXPECT_EQ(undo.undoGroupCount(), steps);

    // Deleting and retyping one character: two steps.
    QTest::keyClick(name, Qt::Key_Backspace);
    undo.endGroup();
    QTest::keyClicks(name, QStringLiteral("8"));
    undo.endGroup();
    EXPECT_EQ(undo.undoGroupCount(), steps + 2);

    // Selecting the whole name and deleting it is one step.
    QLineEdit* snare = field(view, 1);
    snare->selectAll();
    QTest::keyClick(snare, Qt::Key_Delete);
    undo.endGroup();
    EXPECT_EQ(library.tagList()->name(1), "");
    EXPECT_EQ(undo.undoGroupCount(), steps + 3);
    // This takes back the deletion of "Snare". The next undo takes back the retyped "8", leaving
    // eleven characters in the first field.
    undo.undo();

    // Undo shows the stored name in the field.
    undo.undo();
    settle(harness);
    EXPECT_EQ(name->text(), QStringLiteral("Perc1234567"));
    EXPECT_EQ(field(view, 1)->text(), QStringLiteral("Snare"));
}

TEST(TagListEditorViewTest, WithoutATagListTheSheetHasNoRowsUntilACardOpens) {
    LibraryHarness harness;
    RolandLibrary& library = harness.start();
    TagListEditorView view(library);
    EXPECT_EQ(view.list()->model()->rowCount(), 0);
    harness.openStandardCard();
    settle(harness);
    EXPECT_EQ(view.list()->model()->rowCount(), 3);
    ASSERT_NE(field(view, 2), nullptr);
    EXPECT_EQ(field(view, 2)->text(), QStringLiteral("Hi-Hat"));
}

TEST(TagListEditorViewTest, ASaveKeepsTheOpenFields) {
    LibraryHarness harness;
    RolandLibrary& library = harness.openStandardCard();
    TagListEditorView view(library);
    view.show();
    settle(harness);
    QLineEdit* name = field(view, 2);
    QTest::keyClicks(name, QStringLiteral("!"));
    library.save([](Result<void>) {});
    settle(harness);
    EXPECT_FALSE(library.tagList()->isDirty);
    // Comparing pointers shows that the save did not rebuild the row: it is the same line edit,
    // still holding the typed text.
    EXPECT_EQ(field(view, 2), name);
    EXPECT_EQ(name->text(), QStringLiteral("Hi-Hat!"));
}

} // namespace
} // namespace padwright
