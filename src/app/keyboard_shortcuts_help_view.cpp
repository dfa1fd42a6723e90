/*
 * Builds a fixed-size dialog from a list of sections: a header with the "Close" button, a divider,
 * and a scroll area with one block for each section. fixedSections() makes the standard table,
 * turning key combinations into text through keyText(), and the constructor lays out whatever
 * sections it is given. The table is text only and binds no keys, so a shortcut changed in the
 * menu commands has to be changed here as well.
 */
#include "app/keyboard_shortcuts_help_view.h"

#include "app/palette.h"
#include "app/type_scale.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace padwright {

namespace {

// Qt maps ControlModifier to the Command key on macOS by default, so one definition serves both
// platforms.
QKeySequence command(int key) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(key)));
}

// Returns a block owned by parent. The labels are children of the block because a layout does not
// own widgets; each row layout is handed to the column by addLayout().
QWidget* sectionBlock(const KeyboardShortcutsHelpView::Section& section, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* title = new QLabel(section.title, block);
    // Plain text keeps QLabel from guessing at markup, so a "<" in a title or key shows as itself.
    // The row labels do the same.
    title->setTextFormat(Qt::PlainText);
    title->setFont(TypeScale::font(TextStyle::headline));
    Palette::setTextColor(*title, Palette::red());
    column->addWidget(title);

    for (const auto& shortcut : section.shortcuts) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* keys = new QLabel(shortcut.keys, block);
        keys->setTextFormat(Qt::PlainText);
        keys->setFont(TypeScale::monospaced(TextStyle::body));
        // Each row is a layout of its own and knows nothing of the others. The fixed width is what
        // lines up the descriptions across rows and sections.
        keys->setFixedWidth(KeyboardShortcutsHelpView::keyColumnWidth);
        keys->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Palette::setTextColor(*keys, Palette::blue());
        auto* description = new QLabel(shortcut.description, block);
        description->setTextFormat(Qt::PlainText);
        Palette::setSecondaryText(*description);
        row->addWidget(keys, 0, Qt::AlignVCenter);
        row->addWidget(description, 0, Qt::AlignVCenter);
        // The stretch takes the spare width, which keeps the description next to its keys.
        row->addStretch(1);
        column->addLayout(row);
    }
    return block;
}

} // namespace

QString KeyboardShortcutsHelpView::keyText(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

std::vector<KeyboardShortcutsHelpView::Section> KeyboardShortcutsHelpView::fixedSections() {
    // Joins the first and last key into one entry, such as "Ctrl+1 – Ctrl+9" where the modifier is
    // named Ctrl. It stands for the nine "Go to Kit" commands.
    const QString range = keyText(command(Qt::Key_1)) + QStringLiteral(" \u2013 ") +
                          keyText(command(Qt::Key_9));
    return {
        {QStringLiteral("General"),
         {
             {keyText(command(Qt::Key_S)), QStringLiteral("Save changes to SPD-SX")},
             {keyText(command(Qt::Key_Z)), QStringLiteral("Undo")},
             {keyText(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z)),
              QStringLiteral("Redo")},
             {keyText(command(Qt::Key_T)), QStringLiteral("Manage sample tags")},
             {keyText(command(Qt::Key_N)), QStringLiteral("New kit")},
             {keyText(command(Qt::Key_Comma)), QStringLiteral("Preferences")},
         }},
        {QStringLiteral("Sounds"),
         {
             {QStringLiteral("Right-click a pad"), QStringLiteral("Copy or paste the sound")},
             {QStringLiteral("Double-click"), QStringLiteral("Rename a sound")},
             {QStringLiteral("Drag"), QStringLiteral("Assign a sound to a pad")},
         }},
        {QStringLiteral("Navigation"),
         {
             {range, QStringLiteral("Jump to kit 1\u20139")},
             {QStringLiteral("Arrow keys"), QStringLiteral("Move pad selection (and preview the sound)")},
             {QStringLiteral("Click a pad"), QStringLiteral("Select pad")},
             {QStringLiteral("Double-click a pad"), QStringLiteral("Select pad and play the sound")},
         }},
    };
}

KeyboardShortcutsHelpView::KeyboardShortcutsHelpView(std::vector<Section> sections, QWidget* parent)
    : QDialog(parent), sections_(std::move(sections)) {
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    setFixedSize(440, 420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(QStringLiteral("Keyboard Shortcuts"), this);
    QFont titleFont = TypeScale::font(TextStyle::title2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // Buttons in a QDialog are auto-default, so without this Enter could press "Close".
    close->setAutoDefault(false);
    // Escape rejects the dialog, as "Close" does.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(close);
    layout->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("shortcutsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport, so only vertical scrolling is needed. With the
    // horizontal bar off, a row that is too wide is cut at the edge.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* blocks = new QVBoxLayout(list);
    blocks->setContentsMargins(16, 16, 16, 16);
    blocks->setSpacing(20);
    // Reads the member, since the constructor's parameter was moved into it and is no longer
    // filled.
    for (const auto& section : sections_)
        blocks->addWidget(sectionBlock(section, list));
    // Spare height collects below the last block, so a short list stays at the top.
    blocks->addStretch(1);
    // The layout is already set on the list at this point, which QScrollArea needs to size it. The
    // scroll area owns the list from here on.
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
}

} // namespace padwright
