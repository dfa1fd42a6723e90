/*
 * Checks the shortcuts sheet first as data and then as a dialog. The fixed table is compared entry
 * by entry with the platform's own key names; the shown sheet is then measured for size and column
 * alignment and dismissed by key and by button. The expected keys pass through the same Qt
 * conversion as on screen, so the table test holds on each platform.
 */
#include "app/keyboard_shortcuts_help_view.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using Shortcut = KeyboardShortcutsHelpView::Shortcut;

// Turns a portable key name into the form the platform displays: "Ctrl+S" stays as it is on Linux
// and becomes the Command sign with S on macOS.
QString native(const char* portable) {
    return QKeySequence(QString::fromLatin1(portable)).toString(QKeySequence::NativeText);
}

TEST(KeyboardShortcutsHelpViewTest, TheFixedTableHoldsThreeSectionsInOrder) {
    auto sections = KeyboardShortcutsHelpView::fixedSections();
    // An ASSERT, because the lines below index three sections.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].title, QStringLiteral("General"));
    EXPECT_EQ(sections[1].title, QStringLiteral("Sounds"));
    EXPECT_EQ(sections[2].title, QStringLiteral("Navigation"));

    const std::vector<Shortcut> general{
        {native("Ctrl+S"), "Save changes to SPD-SX"}, {native("Ctrl+Z"), "Undo"},
        {native("Ctrl+Shift+Z"), "Redo"},           {native("Ctrl+T"), "Manage sample tags"},
        {native("Ctrl+N"), "New kit"},               {native("Ctrl+,"), "Preferences"},
    };
    const std::vector<Shortcut> sounds{
        {"Right-click a pad", "Copy or paste the sound"},
        {"Double-click", "Rename a sound"},
        {"Drag", "Assign a sound to a pad"},
    };
    // The first entry is a range: both ends are converted separately and joined by an en dash with
    // spaces, while the dash in its description has none.
    const std::vector<Shortcut> navigation{
        {native("Ctrl+1") + QStringLiteral(" \u2013 ") + native("Ctrl+9"),
         QStringLiteral("Jump to kit 1\u20139")},
        {"Arrow keys", "Move pad selection (and preview the sound)"},
        {"Click a pad", "Select pad"},
        {"Double-click a pad", "Select pad and play the sound"},
    };
    EXPECT_EQ(sections[0].shortcuts, general);
    EXPECT_EQ(sections[1].shortcuts, sounds);
    EXPECT_EQ(sections[2].shortcuts, navigation);
}

TEST(KeyboardShortcutsHelpViewTest, KeysUseThePlatformsOwnNames) {
    QString save = KeyboardShortcutsHelpView::fixedSections()[0].shortcuts[0].keys;
#ifdef Q_OS_MACOS
    // The expected text is written out here, so a mistake in the conversion shared by the other
    // test would show. Qt's portable Ctrl means the Command key on macOS.
    EXPECT_EQ(save, QStringLiteral("\u2318S"));
#else
    EXPECT_EQ(save, QStringLiteral("Ctrl+S"));
#endif
}

class ShownSheet : public ::testing::Test {
protected:
    // The sheet is shown and its events are run first, because the labels have their final
    // positions only after the layout.
    ShownSheet() : sheet(KeyboardShortcutsHelpView::fixedSections()) {
        sheet.show();
        QCoreApplication::processEvents();
    }

    // The labels of the key column (blue text of the fixed column width) and the others.
    std::vector<QLabel*> labels(bool keys) {
        std::vector<QLabel*> found;
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            // A key label is recognised by its fixed width, with minimum and maximum both equal to
            // the column width, since nothing else marks it.
            bool isKey = label->minimumWidth() == KeyboardShortcutsHelpView::keyColumnWidth &&
                         label->maximumWidth() == KeyboardShortcutsHelpView::keyColumnWidth;
            if (isKey == keys)
                found.push_back(label);
        }
        return found;
    }

    KeyboardShortcutsHelpView sheet;
};

TEST_F(ShownSheet, HasItsFixedSize) {
    EXPECT_EQ(sheet.size(), QSize(440, 420));
}

TEST_F(ShownSheet, EveryDescriptionStartsAtTheSameColumn) {
    auto keys = labels(true);
    // The table's 6 general, 3 sound and 4 navigation entries make 13 keys.
    ASSERT_EQ(keys.size(), 13u);
    // Collects the distinct left edges of the descriptions. One value means they line up; finding
    // no description leaves the set empty and fails too.
    std::set<int> starts;
    for (QLabel* key : keys) {
        // The description is the next label in the same row.
        for (QLabel* other : labels(false)) {
            // Positions are relative to the parent, so the heights of two labels are comparable
            // only when they share one.
            if (other->parentWidget() == key->parentWidget() && other->y() == key->y())
                starts.insert(other->x());
        }
    }
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(ShownSheet, CloseAndEscapeDismissIt) {
    // Escape rejects the dialog, which hides it without destroying it, so the same sheet can be
    // shown again below.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);

    sheet.show();
    QPushButton* close = nullptr;
    // The button is found by its text; if none matches, the pointer stays null and the ASSERT
    // stops the test before the click.
    for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Close"))
            close = button;
    }
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(sheet.isVisible());
}

} // namespace
} // namespace padwright
