#pragma once

#include "browsers/batch_rename_sheet.h"
#include "browsers/wave_row.h"
#include "library/roland_library.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTreeView>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QUrl;

namespace padwright {

class SamplePlayer;
class WaveListModel;

// The sample list. Rows are painted from the samples; a WaveRow widget is lent only to the row
// under the pointer, to rows being renamed or with their loop panel open, and to rows asked for
// through rowFor, and taken back when it is no longer needed or its sample leaves sight, so a
// full card costs no more than a small one. Clicks that no control of a row takes select rows; a
// drag from a row carries its sample number as plain text; files dropped on it go to onDrop,
// with a green frame shown while they hover.
class WaveListView final : public QTreeView {
    Q_OBJECT

public:
    WaveListView(WaveListModel& model, RolandLibrary& library, SamplePlayer& player, QWidget* parent = nullptr);

    // The row widget of the sample, lent to it when first asked for and kept while the sample
    // is in sight; null when it is not in sight.
    WaveRow* rowFor(std::int64_t globalIndex);
    // The row widgets lent now.
    std::vector<WaveRow*> shownRows() const;
    // How many row widgets were ever made.
    int madeRowCount() const noexcept { return madeRows_; }
    // The sample under the pointer, whose row has a widget.
    std::optional<std::int64_t> hoveredSample() const noexcept { return hovered_; }
    // Reads the library's selection, tags and the player again in every row.
    void refreshRows();
    bool isDropTargeted() const noexcept { return isDropTargeted_; }
    QWidget* dropOverlay() const noexcept { return overlay_; }
    // Whether the sample's loop panel is open.
    bool isExpanded(std::int64_t globalIndex) const { return expanded_.contains(globalIndex); }
    // The height of a row, with or without its loop panel.
    int rowHeight(bool expanded) const noexcept { return expanded ? expandedHeight_ : collapsedHeight_; }

    // Given the dropped files in order; true when the drop is taken.
    std::function<bool(const std::vector<std::filesystem::path>&)> onDrop;
    // A row asked for its sample's deletion.
    std::function<void(const Wave&)> onDeleteRequest;

    void doItemsLayout() override;
    void reset() override;

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    WaveRow* makeRow();
    // The first and last rows in sight; -1 and -1 for none.
    std::pair<int, int> rowsInSight() const;
    // Whether the sample's row keeps its widget.
    bool needsWidget(std::int64_t globalIndex, const WaveRow& row) const;
    // Lends a widget to the sample in the model's row and places it there.
    WaveRow* lend(int row);
    void giveBack(WaveRow& row);
    // Moves a row without a sample out of sight.
    void park(WaveRow& row);
    // Gives the widget to the row under a pointer that stands still, and lays the rows out.
    void followPointer();
    // Lends widgets to the samples in sight that need one, takes back the others and places them.
    void layoutRows();
    // The row under the point gets a widget; the one before gives its widget back.
    void hoverAt(std::optional<QPoint> position);
    // The parts of a row at the viewport's width.
    const WaveRowParts& rowParts() const;
    void setDropTargeted(bool targeted);

    WaveListModel& model_;
    RolandLibrary& library_;
    SamplePlayer& player_;
    std::set<std::int64_t> expanded_;
    std::set<std::int64_t> asked_;
    std::optional<std::int64_t> hovered_;
    std::unordered_map<std::int64_t, WaveRow*> lent_;
    std::vector<WaveRow*> spare_;
    // Never shown: it lays out the parts the list paints.
    WaveRow* template_;
    mutable WaveRowParts parts_;
    mutable int partsWidth_ = -1;
    int madeRows_ = 0;
    int collapsedHeight_ = 28;
    int expandedHeight_ = 120;
    bool isDropTargeted_ = false;
    QWidget* overlay_;
};

// The main window's third column, "Sample Library": the search field and the tag filter, the
// list of samples with multiple selection, and the footer with the count, Rename Selected… and
// Import Wav…. It imports .wav files dropped on the list and files chosen in its file dialog,
// reports failed imports in "Couldn't Import", and confirms every deletion, naming the kits
// and pads that use the sample.
class WaveBrowserView final : public QWidget {
    Q_OBJECT

public:
    WaveBrowserView(RolandLibrary& library, SamplePlayer& player, QWidget* parent = nullptr);
    ~WaveBrowserView() override;

    // ---- what the column shows, as plain functions ----

    // "%lld sounds" with the shown count while fewer than 2 are selected, else "%lld selected".
    static QString footerText(std::size_t shownCount, std::size_t selectedCount);
    // The delete confirmation's title for the sample's name and its uses.
    static QString deleteDialogTitle(const std::string& name, std::span<const WaveUsage> usages);
    // "Drums – pad 3", "Kit 5 – pad 3 (sub)".
    static QString usageText(const WaveUsage& usage);
    // The new sample's name: the file name without its last extension.
    static std::string importedName(const std::filesystem::path& file);
    // The dropped local files whose extension is "wav" in any case, in order.
    static std::vector<std::filesystem::path> droppedWavFiles(std::span<const std::filesystem::path> files);
    static QString importHelpText();

    // ---- actions ----

    // A drop of files: imports the .wav files among them, one after another; false (the drop
    // is refused) when there is none.
    bool handleDrop(const std::vector<std::filesystem::path>& files);
    // The files chosen in the file dialog, all imported in order.
    void handleImport(const std::vector<std::filesystem::path>& files);
    // Imports the files one at a time, with the tag filter's tag; each failure shows its text.
    void importFiles(std::vector<std::filesystem::path> files);
    void setSearchText(const QString& text);
    void setSelectedTag(std::optional<std::int64_t> tag);
    // Asks for confirmation of the sample's deletion.
    void requestDelete(const Wave& wave);
    void confirmDelete();
    void cancelDelete();
    // The title for the current deletion candidate; empty without one.
    QString deleteDialogTitle() const;
    void showBatchRename();
    void batchRenameDone(const std::set<std::int64_t>& selection);
    void showImporter();

    // ---- state and parts, for the window and tests ----

    const std::set<std::int64_t>& selection() const noexcept { return selection_; }
    const std::optional<Wave>& deleteCandidate() const noexcept { return deleteCandidate_; }
    const std::optional<QString>& importError() const noexcept { return importError_; }
    std::optional<std::int64_t> selectedTag() const noexcept { return selectedTag_; }
    WaveListModel& model() noexcept { return *model_; }
    WaveListView* list() const noexcept { return list_; }
    QLineEdit* searchField() const noexcept { return search_; }
    QComboBox* tagFilter() const noexcept { return tagFilter_; }
    QLabel* countLabel() const noexcept { return count_; }
    QToolButton* renameSelectedButton() const noexcept { return renameSelected_; }
    QToolButton* importButton() const noexcept { return import_; }
    QMessageBox* deleteConfirmation() const noexcept { return deleteBox_; }
    QMessageBox* importAlert() const noexcept { return importAlert_; }
    BatchRenameSheet* batchRenameSheet() const noexcept { return batchRename_; }
    QFileDialog* importer() const noexcept { return importer_; }

private:
    void libraryChanged(const Change& change);
    void refreshTagFilter();
    void refreshFooter();
    void applyFilter();
    void listSelectionChanged();
    void restoreListSelection();
    void setImportError(const QString& text);

    RolandLibrary& library_;
    SamplePlayer& player_;
    Subscription subscription_;
    std::optional<std::int64_t> selectedTag_;
    std::optional<Wave> deleteCandidate_;
    std::optional<QString> importError_;
    std::set<std::int64_t> selection_;
    bool filterScheduled_ = false;
    bool restoringSelection_ = false;
    // Cleared when the view goes, so imports finishing later leave it alone.
    std::shared_ptr<WaveBrowserView*> alive_;

    QLineEdit* search_;
    QComboBox* tagFilter_;
    WaveListModel* model_;
    WaveListView* list_;
    QLabel* count_;
    QToolButton* renameSelected_;
    QToolButton* import_;
    QPointer<QMessageBox> deleteBox_;
    QPointer<QMessageBox> importAlert_;
    QPointer<BatchRenameSheet> batchRename_;
    QPointer<QFileDialog> importer_;
};

} // namespace padwright
