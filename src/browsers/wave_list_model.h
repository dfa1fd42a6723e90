#pragma once

#include "library/roland_library.h"
#include "library/wave_list_filter.h"

#include <QAbstractListModel>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace padwright {

// The sample browser's shown list as a Qt list model: the library's samples filtered by the
// search text and the tag and sorted by name (filteredWaves). The list is the browser's cache of
// that computation: it is computed whole only when the filter changes or the library replaces
// its samples, and otherwise follows the library's change notifications one sample at a time
// (dataChanged for a sample that stays in place, a move, an insertion or a removal), so a
// change of one sample never resets the model.
class WaveListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    // The sample's globalIndex.
    static constexpr int globalIndexRole = Qt::UserRole + 1;

    explicit WaveListModel(RolandLibrary& library, QObject* parent = nullptr);

    // Shows the samples the filter keeps; a different filter computes the list again.
    void setFilter(const std::string& searchText, std::optional<std::int64_t> selectedTag);
    const std::string& searchText() const noexcept { return searchText_; }
    std::optional<std::int64_t> selectedTag() const noexcept { return selectedTag_; }

    // The shown samples, in order.
    const std::vector<Wave>& waves() const noexcept { return rows_.waves; }
    // The row showing the sample, or -1.
    int rowOf(std::int64_t globalIndex) const;
    // The sample in the row; null outside the list.
    const Wave* waveAt(int row) const;
    // The sample's name as decoded, its sort key and its fold; null outside the list.
    const WaveKey* keyAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // The first sample's globalIndex as plain text: what a pad cell accepts.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

signals:
    // After every change of the shown rows (a recomputation, a sample added, moved or removed).
    void rowsChanged();
    // Around the model's own updates of its rows, so views can tell them from the user's acts.
    void updateStarted();
    void updateFinished();

private:
    void libraryChanged(const Change& change);
    void recompute();
    // Puts the library's current sample with the number where the filter and the order want it.
    void place(std::int64_t globalIndex);
    void removeSample(std::int64_t globalIndex);
    bool isShown(const Wave& wave) const;
    // Where the sample with the key goes in the list without the given row (-1: the whole list).
    int sortedPosition(const WaveKey& key, std::int64_t globalIndex, int withoutRow) const;

    RolandLibrary& library_;
    Subscription subscription_;
    std::string searchText_;
    std::optional<std::int64_t> selectedTag_;
    // The rows with their keys, which narrowing and placing read instead of decoding names.
    KeyedWaves rows_;
    // globalIndex → row, built when first asked for after the rows moved.
    mutable std::unordered_map<std::int64_t, int> rowIndex_;
    mutable bool rowIndexValid_ = false;
};

} // namespace padwright
