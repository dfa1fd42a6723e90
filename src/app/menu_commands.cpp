/*
 * Creates the menu actions, wires each to a library call or a handler, and places them in the menu
 * bar. enabling() works out from the library what can be chosen, and refresh() copies that onto
 * the actions at construction, on library changes and when the undo history announces one. The
 * save key and the save item part ways: eventFilter() catches the key and calls saveFromKey, while
 * a click ends in saveToCard().
 */
#include "app/menu_commands.h"

#include "platform/undo_event_grouping.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace padwright {

namespace {

QKeySequence commandKey(Qt::Key key, Qt::KeyboardModifiers extra = {}) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier | extra, key));
}

} // namespace

MenuCommands::Enabling MenuCommands::enabling(const RolandLibrary& library) {
    Enabling result;
    // The card that an open in the background replaces takes no changes meanwhile.
    const bool changeable = !library.isOpening();
    result.newKit = changeable;
    const auto kitCount = library.kits().size();
    // Index i stands for kit i + 1: with three kits, entries 0 to 2 are on and 3 to 8 off.
    for (std::size_t i = 0; i < result.goToKit.size(); ++i)
        result.goToKit[i] = kitCount >= i + 1;
    result.undo = changeable && library.undoManager().canUndo();
    result.redo = changeable && library.undoManager().canRedo();
    // Copying changes nothing on the card, so it does not depend on changeable.
    result.copySound = library.selectedPadWave().has_value();
    result.pasteSound =
        changeable && library.copiedWaveIndex().has_value() && library.selectedKitSlot().has_value();
    result.save = changeable && library.hasUnsavedChanges();
    return result;
}

std::optional<std::int64_t> MenuCommands::goToKitSlot(const std::vector<Kit>& kits, int n) {
    // n is tested against 1 before the cast, as a negative number would turn into a huge unsigned
    // one. Past this line n - 1 is a valid index.
    if (n < 1 || static_cast<std::size_t>(n) > kits.size())
        return std::nullopt;
    // The kits may come in any order, so a copy of their slots is sorted: for slots 12, 3 and 7, n
    // = 2 gives 7.
    std::vector<std::int64_t> kitSlots;
    kitSlots.reserve(kits.size());
    for (const Kit& kit : kits)
        kitSlots.push_back(kit.slot);
    std::stable_sort(kitSlots.begin(), kitSlots.end());
    return kitSlots[static_cast<std::size_t>(n - 1)];
}

MenuCommands::MenuCommands(RolandLibrary& library, Handlers handlers, UndoEventGrouping* history,
                           QObject* parent)
    : QObject(parent), library_(library), handlers_(std::move(handlers)) {
    newKit_ = makeAction(QStringLiteral("New Kit"), commandKey(Qt::Key_N),
                         [this] { library_.createBlankKit(); });
    for (int n = 1; n <= goToKitCount; ++n) {
        // Qt's digit keys are consecutive, so Key_0 + 3 is Key_3. n is captured by value because
        // the action runs long after the loop.
        goToKit_[static_cast<std::size_t>(n - 1)] =
            makeAction(QStringLiteral("Go to Kit %1").arg(n),
                       commandKey(static_cast<Qt::Key>(Qt::Key_0 + n)), [this, n] { goToKit(n); });
    }
    undo_ = makeAction(QStringLiteral("Undo"), commandKey(Qt::Key_Z),
                       [this] { library_.undoManager().undo(); });
    redo_ = makeAction(QStringLiteral("Redo"), commandKey(Qt::Key_Z, Qt::ShiftModifier),
                       [this] { library_.undoManager().redo(); });
    copySound_ = makeAction(QStringLiteral("Copy Sound"), {}, [this] { copySound(); });
    pasteSound_ = makeAction(QStringLiteral("Paste Sound"), {}, [this] { pasteSound(); });
    save_ = makeAction(QStringLiteral("Save to SPD-SX"), commandKey(Qt::Key_S),
                       [this] { saveToCard(); });
    // The item shows the key, but the key itself goes to the window's save action.
    save_->installEventFilter(this);
    shortcuts_ = makeAction(QStringLiteral("Keyboard Shortcuts"), commandKey(Qt::Key_Slash),
                            [this] { library_.setShowingShortcutsHelp(true); });
    about_ = makeAction(QStringLiteral("About Padwright"), {}, [this] {
        // A handler may be left empty, and calling an empty std::function throws. The commands
        // below check theirs for the same reason.
        if (handlers_.showAbout)
            handlers_.showAbout();
    });
    about_->setMenuRole(QAction::AboutRole);
    updates_ = makeAction(QStringLiteral("Check for Updates\u2026"), {}, [this] {
        if (handlers_.checkForUpdates)
            handlers_.checkForUpdates();
    });
    updates_->setMenuRole(QAction::ApplicationSpecificRole);
    preferences_ = makeAction(QStringLiteral("Preferences\u2026"), commandKey(Qt::Key_Comma), [this] {
        if (handlers_.showPreferences)
            handlers_.showPreferences();
    });
    preferences_->setMenuRole(QAction::PreferencesRole);
    quit_ = makeAction(QStringLiteral("Quit"), QKeySequence::Quit, [this] {
        if (handlers_.quit)
            handlers_.quit();
    });
    quit_->setMenuRole(QAction::QuitRole);

    // Subscribing waits until all actions exist, because refresh() touches every one of them.
    subscription_ = library_.subscribe([this](const Change&) { refresh(); });
    // Without a history, Undo and Redo are refreshed only when the library announces a change.
    if (history)
        connect(history, &UndoEventGrouping::changed, this, &MenuCommands::refresh);
    refresh();
}

QAction* MenuCommands::makeAction(const QString& title, const QKeySequence& shortcut,
                                  std::function<void()> trigger) {
    auto* action = new QAction(title, this);
    // NoRole stops Qt from guessing a role from the title and moving the item into the macOS
    // application menu. Actions that belong there get their role after this call.
    action->setMenuRole(QAction::NoRole);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The shortcut works from any window of the application, not just the one with the menu
        // bar.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    connect(action, &QAction::triggered, this, [trigger = std::move(trigger)] { trigger(); });
    return action;
}

bool MenuCommands::eventFilter(QObject* watched, QEvent* event) {
    // A shortcut reaches its action as an event before triggered is emitted. Returning true ends
    // it here, so one key press does not also run saveToCard(). With no handler the event passes
    // on and the action triggers as usual.
    if (watched == save_ && event->type() == QEvent::Shortcut && handlers_.saveFromKey) {
        handlers_.saveFromKey();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The menus only list the actions; this object stays their owner.
void MenuCommands::populate(QMenuBar& menuBar) {
    QMenu* file = menuBar.addMenu(QStringLiteral("&File"));
    file->addAction(newKit_);
    file->addSeparator();
    file->addAction(save_);
    file->addSeparator();
    file->addAction(quit_);

    QMenu* edit = menuBar.addMenu(QStringLiteral("&Edit"));
    edit->addAction(undo_);
    edit->addAction(redo_);
    edit->addSeparator();
    edit->addAction(copySound_);
    edit->addAction(pasteSound_);
    edit->addSeparator();
    edit->addAction(preferences_);

    QMenu* kit = menuBar.addMenu(QStringLiteral("&Kit"));
    for (QAction* action : goToKit_)
        kit->addAction(action);

    QMenu* help = menuBar.addMenu(QStringLiteral("&Help"));
    help->addAction(shortcuts_);
    help->addSeparator();
    help->addAction(about_);
    help->addAction(updates_);
}

void MenuCommands::refresh() {
    Enabling state = enabling(library_);
    newKit_->setEnabled(state.newKit);
    for (std::size_t i = 0; i < goToKit_.size(); ++i)
        goToKit_[i]->setEnabled(state.goToKit[i]);
    undo_->setEnabled(state.undo);
    redo_->setEnabled(state.redo);
    copySound_->setEnabled(state.copySound);
    pasteSound_->setEnabled(state.pasteSound);
    save_->setEnabled(state.save);
}

void MenuCommands::goToKit(int n) {
    // The kits may be fewer than n when this is called directly, and then the selection stays as
    // it is.
    if (auto slot = goToKitSlot(library_.kits(), n))
        library_.setSelectedKitSlot(*slot);
}

void MenuCommands::copySound() {
    // Only the index of the sound is kept, so pasting assigns that same sound to another pad.
    if (auto wave = library_.selectedPadWave())
        library_.setCopiedWaveIndex(wave->globalIndex());
}

void MenuCommands::pasteSound() {
    auto sample = library_.copiedWaveIndex();
    auto slot = library_.selectedKitSlot();
    // Both values are checked again here, since the method is public and can run without the
    // menu's enabling rule.
    if (sample && slot)
        library_.setPadWave(*slot, library_.selectedPadIndex(), *sample);
}

void MenuCommands::saveToCard() {
    library_.save([](Result<void>) {});
}

} // namespace padwright
