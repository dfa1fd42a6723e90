#pragma once

#include "app/keyboard_shortcuts_help_view.h"
#include "library/roland_library.h"

#include <QColor>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

class QLabel;
class QProgressBar;
class QPushButton;
class QMimeData;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace padwright {

class ElidedLabel;
class SamplePlayer;
class WelcomeView;

// Makes the main window's three columns and the tag sheet. The application passes the real
// views; placeholders() gives minimal stand-ins.
struct ContentColumns {
    std::function<QWidget*(RolandLibrary&, QWidget* parent)> sidebar;
    std::function<QWidget*(RolandLibrary&, SamplePlayer&, std::int64_t slot, QWidget* parent)>
        kitEditor;
    std::function<QWidget*(RolandLibrary&, SamplePlayer&, QWidget* parent)> sampleBrowser;
    std::function<QDialog*(RolandLibrary&, QWidget* parent)> tagEditor;
    // Shows another kit in an editor that kitEditor made, instead of making a new one; false
    // when it cannot. Unset: every kit gets a new editor.
    std::function<bool(QWidget* editor, std::int64_t slot)> showKitInEditor = {};

    static ContentColumns placeholders();
};

// The content of the main window: the welcome screen until a card is loaded, then the toolbar
// (card path, Tags, Save), the accent line, the kit sidebar, the kit editor and the sample
// browser side by side, and the status bar. It owns the window's preview player, saves from its
// Save button and reports failures, opens a folder dropped on it, reopens the remembered card
// when it first appears and remembers the selected kit.
class ContentView final : public QWidget {
    Q_OBJECT

public:
    // The last kit slot selected in any window, an integer.
    static constexpr std::string_view lastKitSlotKey = "ContentView.lastSelectedKitSlot";

    // How the Save button looks.
    struct SaveButtonLook {
        bool showsProgress = false; // a small busy indicator instead of the label
        QString label;              // "Save ●" or "Save"
        bool enabled = false;
        bool unsavedTint = false;   // red; else the secondary style
        QString helpText;
    };

    ContentView(RolandLibrary& library, Preferences& preferences,
                ContentColumns columns = ContentColumns::placeholders(), QWidget* parent = nullptr);
    ~ContentView() override;

    // ---- what the window shows, as plain functions ----

    static SaveButtonLook saveButtonLook(bool hasUnsavedChanges, bool isExporting);
    // The opening bar while a card opens in the background: "Opening “SPD-SX”…" (the folder's
    // name), and how far it is: "Listing folders…" until the files are counted, then
    // "120 of 11,001 files".
    static QString openingTitle(const RolandLibrary::OpenProgress& progress);
    static QString openingCountText(const RolandLibrary::OpenProgress& progress);
    // "0 kits", "1 kit", "12 kits".
    static QString countText(std::size_t count, const QString& noun);
    // The card path, or "Not loaded".
    static QString cardPathText(const std::optional<std::string>& rootPath);
    static QString tagsHelpText();
    // The selected slot when a kit has it: the kit the editor shows.
    static std::optional<std::int64_t> editorKitSlot(const RolandLibrary& library);
    // The first dropped item when it is a local folder.
    static std::optional<std::filesystem::path> droppedFolder(const QMimeData& data);

    // ---- actions ----

    // The Save button: saves, and shows "Couldn't Save" when the save fails.
    void save();
    // The save key: the Save button's action, when the button can be pressed.
    void saveFromKey();
    // Runs once when the window first appears: reopens the remembered card, then selects the
    // remembered kit when none is selected.
    void start();
    // Opens a dropped folder for this run, after asking about unsaved changes.
    void openDroppedFolder(const std::filesystem::path& folder);

    // ---- state and parts, for the window and tests ----

    SamplePlayer& player() noexcept { return *player_; }
    bool showingTagEditor() const noexcept { return tagEditor_ != nullptr; }
    const std::optional<QString>& showingExportError() const noexcept { return exportError_; }
    bool isShowingWelcome() const;
    WelcomeView* welcome() const noexcept { return welcome_; }
    QToolButton* saveButton() const noexcept { return saveButton_; }
    // The bar shown while a card opens, with its texts, progress and Cancel button.
    QWidget* openingBar() const noexcept { return openingBar_; }
    QLabel* openingLabel() const noexcept { return openingLabel_; }
    QLabel* openingCountLabel() const noexcept { return openingCount_; }
    QProgressBar* openingProgress() const noexcept { return openingProgress_; }
    QPushButton* cancelOpenButton() const noexcept { return cancelOpen_; }
    QMessageBox* couldntOpenAlert() const noexcept { return openAlert_; }
    QWidget* saveProgress() const noexcept { return saveProgress_; }
    QToolButton* tagsButton() const noexcept { return tagsButton_; }
    ElidedLabel* pathLabel() const noexcept { return pathLabel_; }
    QLabel* kitCountLabel() const noexcept { return kitCount_; }
    QLabel* sampleCountLabel() const noexcept { return sampleCount_; }
    QWidget* unsavedBadge() const noexcept { return unsavedBadge_; }
    QSplitter* splitter() const noexcept { return splitter_; }
    // The kit editor shown, or null while "Select a Kit" is shown.
    QWidget* kitEditor() const noexcept { return kitEditor_; }
    QWidget* selectKitPrompt() const noexcept { return selectKit_; }
    QMessageBox* couldntSaveAlert() const noexcept { return alert_; }
    KeyboardShortcutsHelpView* shortcutsSheet() const noexcept { return shortcutsSheet_; }
    QDialog* tagEditorSheet() const noexcept { return tagEditor_; }

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* makeMainLayout();
    QWidget* makeToolbar(QWidget* parent);
    QWidget* makeStatusBar(QWidget* parent);
    QWidget* makeOpeningBar();
    void refreshOpening();
    void libraryChanged(const Change& change);
    void refreshPage();
    void refreshToolbar();
    void refreshStatusBar();
    void refreshKitEditor();
    void refreshShortcutsSheet();
    void showTagEditor();
    void showExportError(const QString& message);

    RolandLibrary& library_;
    Preferences& preferences_;
    ContentColumns columns_;
    SamplePlayer* player_;
    Subscription subscription_;
    bool started_ = false;

    std::optional<QString> exportError_;
    QPointer<QMessageBox> alert_;
    QPointer<QMessageBox> openAlert_;
    QPointer<QDialog> tagEditor_;
    QPointer<KeyboardShortcutsHelpView> shortcutsSheet_;

    QWidget* openingBar_ = nullptr;
    QLabel* openingLabel_ = nullptr;
    QLabel* openingCount_ = nullptr;
    QProgressBar* openingProgress_ = nullptr;
    QPushButton* cancelOpen_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    WelcomeView* welcome_ = nullptr;
    QWidget* main_ = nullptr;
    ElidedLabel* pathLabel_ = nullptr;
    QToolButton* tagsButton_ = nullptr;
    QStackedWidget* saveStack_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QColor saveIconInk_;
    QWidget* saveProgress_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* selectKit_ = nullptr;
    QWidget* kitEditor_ = nullptr;
    std::optional<std::int64_t> kitEditorSlot_;
    QLabel* kitCount_ = nullptr;
    QLabel* sampleCount_ = nullptr;
    QWidget* unsavedBadge_ = nullptr;
};

} // namespace padwright
