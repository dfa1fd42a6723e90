#pragma once

#include "library/roland_library.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpinBox;

namespace padwright {

// The preview's lines: the old name (display role) and the new one, per sample.
class BatchRenamePreviewModel final : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int newNameRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // Shows the samples with their new names; the same count updates the lines in place.
    void show(std::vector<Wave> waves, std::vector<std::string> newNames);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Wave> waves_;
    std::vector<std::string> newNames_;
};

// Renames the chosen samples to a pattern, a space and a running number, in the order of their
// numbers, with a live preview of the old and new names. The renames are one user action, so
// one Undo takes the whole batch back. Afterwards the browser's selection is emptied.
class BatchRenameSheet final : public QDialog {
    Q_OBJECT

public:
    using Done = std::function<void(const std::set<std::int64_t>&)>;

    BatchRenameSheet(RolandLibrary& library, std::vector<std::int64_t> globalIndices, Done onDone,
                     QWidget* parent = nullptr);
    ~BatchRenameSheet() override;

    // ---- the rules, as plain functions ----

    // The samples with those numbers that exist, sorted by number.
    static std::vector<Wave> wavesToRename(const RolandLibrary& library, std::span<const std::int64_t> globalIndices);
    // The pattern as typed, a space and start + offset.
    static std::string newName(const std::string& pattern, std::int64_t startNumber, std::size_t offset);
    // Rename is offered unless the pattern is only white space.
    static bool canRename(const QString& pattern);
    // "Rename %lld Sounds", counting every chosen number.
    static QString titleText(std::size_t count);

    // ---- actions ----

    // The samples to rename, in renaming order, as the library holds them now.
    std::vector<Wave> waves() const;
    std::string newName(std::size_t offset) const;
    void applyRename();
    void cancel();

    // ---- state and parts, for tests ----

    QString pattern() const;
    std::int64_t startNumber() const;
    QLineEdit* patternField() const noexcept { return pattern_; }
    QSpinBox* startStepper() const noexcept { return start_; }
    QPushButton* renameButton() const noexcept { return rename_; }
    QPushButton* cancelButton() const noexcept { return cancel_; }
    QListView* preview() const noexcept { return preview_; }
    BatchRenamePreviewModel& previewModel() noexcept { return *previewModel_; }

private:
    void refresh();

    RolandLibrary& library_;
    std::vector<std::int64_t> globalIndices_;
    Done onDone_;
    Subscription subscription_;
    QLabel* title_;
    QLineEdit* pattern_;
    QSpinBox* start_;
    QListView* preview_;
    BatchRenamePreviewModel* previewModel_;
    QPushButton* cancel_;
    QPushButton* rename_;
};

} // namespace padwright
