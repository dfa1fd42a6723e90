#pragma once

#include "library/roland_library.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenuBar;

namespace padwright {

class UndoEventGrouping;

// The menu commands with their titles, shortcuts and enabling rules. Each reads the library's
// state and calls one library operation; the enabling follows every change the library and its
// undo history announce.
class MenuCommands final : public QObject {
    Q_OBJECT

public:
    static constexpr int goToKitCount = 9;

    // Which commands can be chosen.
    struct Enabling {
        bool newKit = true;
        std::array<bool, goToKitCount> goToKit{};
        bool undo = false;
        bool redo = false;
        bool copySound = false;
        bool pasteSound = false;
        bool save = false;

        friend bool operator==(const Enabling&, const Enabling&) = default;
    };

    // What the commands outside the library do.
    struct Handlers {
        std::function<void()> showPreferences;
        std::function<void()> showAbout;
        std::function<void()> checkForUpdates;
        std::function<void()> quit;
        // What the save key runs: the window's save action, which reports a failure. Without
        // it the key runs "Save to SPD-SX".
        std::function<void()> saveFromKey;
    };

    // The enabling rules, read from the library's current state.
    static Enabling enabling(const RolandLibrary& library);
    // The slot of the n-th kit (1-based) in slot order; none when there are fewer kits.
    static std::optional<std::int64_t> goToKitSlot(const std::vector<Kit>& kits, int n);

    // history, when given, announces the undo history's changes (for Undo and Redo).
    MenuCommands(RolandLibrary& library, Handlers handlers, UndoEventGrouping* history = nullptr,
                 QObject* parent = nullptr);

    // Fills the menu bar: File, Edit, Kit, Help.
    void populate(QMenuBar& menuBar);
    // Re-reads the enabling rules (also called on every change announced).
    void refresh();

    // The commands that act on the library.
    void goToKit(int n);
    void copySound();
    void pasteSound();
    // "Save to SPD-SX": saves and drops whatever error the save reports.
    void saveToCard();

    QAction* newKitAction() const noexcept { return newKit_; }
    QAction* goToKitAction(int n) const { return goToKit_.at(static_cast<std::size_t>(n - 1)); }
    QAction* undoAction() const noexcept { return undo_; }
    QAction* redoAction() const noexcept { return redo_; }
    QAction* copySoundAction() const noexcept { return copySound_; }
    QAction* pasteSoundAction() const noexcept { return pasteSound_; }
    QAction* saveAction() const noexcept { return save_; }
    QAction* shortcutsAction() const noexcept { return shortcuts_; }
    QAction* aboutAction() const noexcept { return about_; }
    QAction* updatesAction() const noexcept { return updates_; }
    QAction* preferencesAction() const noexcept { return preferences_; }
    QAction* quitAction() const noexcept { return quit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const QString& title, const QKeySequence& shortcut,
                        std::function<void()> trigger);

    RolandLibrary& library_;
    Handlers handlers_;
    Subscription subscription_;

    QAction* newKit_;
    std::array<QAction*, goToKitCount> goToKit_{};
    QAction* undo_;
    QAction* redo_;
    QAction* copySound_;
    QAction* pasteSound_;
    QAction* save_;
    QAction* shortcuts_;
    QAction* about_;
    QAction* updates_;
    QAction* preferences_;
    QAction* quit_;
};

} // namespace padwright
