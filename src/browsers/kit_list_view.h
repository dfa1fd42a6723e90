#pragma once

#include "browsers/new_kit_sheet.h"
#include "library/ports.h"
#include "library/roland_library.h"

#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class QListView;
class QPushButton;

namespace padwright {

class KitListModel;
class KitRowDelegate;
class NameSearch;
class SearchField;

// The main window's first column: the search field, the kits in their "Recent" and all-kits
// sections, and the "New Kit" button that opens the new-kit sheet. Clicking a row selects its
// kit in the library; each row's context menu renames, duplicates, copies and pastes pads,
// exports and deletes its kit.
class KitListView final : public QWidget {
    Q_OBJECT

  public:
    // Asks for the folder an export goes to; none when the user cancels.
    using FolderChoice = std::function<std::optional<std::filesystem::path>(const FolderRequest&)>;

    explicit KitListView(RolandLibrary& library, QWidget* parent = nullptr);
    ~KitListView() override;

    // ---- the lists, as plain functions ----

    // The kits of the second section, in list order: every kit for an empty search, else those
    // whose name or subtitle contains the text (case ignored under the user's locale) or whose
    // 0-based file number "%03d" contains it exactly. The text is used as typed.
    static std::vector<std::int64_t> filteredKits(std::span<const Kit> kits, std::string_view searchText);
    // One kit against the search; search is NameSearch(searchText), made once per search.
    static bool kitMatches(const Kit& kit, std::string_view searchText, const NameSearch& search);
    // The Recent section: the kits of the recent slots that exist, in that order; empty while
    // the search is not.
    static std::vector<std::int64_t> recentKits(std::span<const Kit> kits,
                                                std::span<const std::int64_t> recentSlots,
                                                std::string_view searchText);
    // The title of the second section: "All Kits" while Recent is shown, else none.
    static QString allKitsTitle(bool recentShown);

    // ---- actions ----

    // Selects the first kit when none is selected (runs when the list first appears).
    void selectFirstKitIfNeeded();
    void setSearchText(const QString& text);
    void showNewKitSheet();
    // The row's rename field, filled with the stored name; Return in it stores the text.
    void startRename(int row);
    // The row's context menu, made but not shown; none for a title row.
    QMenu* makeContextMenu(int row);
    void showContextMenu(int row, const QPoint& globalPosition);
    void run(int row, int command);
    void confirmDelete(std::int64_t slot);
    void exportKit(std::int64_t slot);

    // Replaces the export's folder chooser (tests).
    void setFolderChoice(FolderChoice choice) { folderChoice_ = std::move(choice); }

    // ---- parts, for the window and tests ----

    SearchField* searchField() const noexcept { return searchField_; }
    QListView* list() const noexcept { return list_; }
    KitListModel* model() const noexcept { return model_; }
    QPushButton* newKitButton() const noexcept { return newKitButton_; }
    NewKitSheet* newKitSheet() const noexcept { return newKitSheet_; }
    QMenu* contextMenu() const noexcept { return menu_; }
    QMessageBox* deleteConfirmation() const noexcept { return deleteConfirmation_; }
    QMessageBox* exportAlert() const noexcept { return exportAlert_; }
    const std::optional<QString>& exportError() const noexcept { return exportError_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    class KitList;

    void libraryChanged(const Change& change);
    void showSelection();
    void selectRow(const QModelIndex& index);
    void commitRename(const QPersistentModelIndex& index, const QString& text);
    void showExportError(const QString& message);

    RolandLibrary& library_;
    Subscription subscription_;
    KitListModel* model_;
    KitRowDelegate* delegate_;
    SearchField* searchField_;
    QListView* list_;
    QPushButton* newKitButton_;
    FolderChoice folderChoice_;
    bool appeared_ = false;
    QPointer<NewKitSheet> newKitSheet_;
    QPointer<QMenu> menu_;
    QPointer<QMessageBox> deleteConfirmation_;
    QPointer<QMessageBox> exportAlert_;
    std::optional<QString> exportError_;
};

} // namespace padwright
