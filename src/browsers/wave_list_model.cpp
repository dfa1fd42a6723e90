/*
 * Keeps a filtered, name-sorted copy of the library's samples and announces its changes through
 * Qt's begin and end calls. A new filter either narrows the rows already held or computes them
 * again; a notification about samples is applied one number at a time through place and
 * removeSample, or by one reset when it is large. The samples and their keys are parallel vectors,
 * so whatever inserts or erases in one does the same in the other. The map from number to row is
 * built lazily and must be marked invalid whenever rows shift.
 */
#include "browsers/wave_list_model.h"

#include "format/unicode.h"
#include "library/wave_list_filter.h"

#include <QMimeData>

#include <span>

namespace padwright {

namespace {

// More changed samples than this in one notification are cheaper to place by computing the
// list again.
constexpr std::size_t kMaxSingleUpdates = 256;

} // namespace

WaveListModel::WaveListModel(RolandLibrary& library, QObject* parent)
    : QAbstractListModel(parent), library_(library) {
    subscription_ = library_.subscribe([this](const Change& change) { libraryChanged(change); });
    rows_ = keyedFilteredWaves(library_.waves(), searchText_, selectedTag_);
}

void WaveListModel::setFilter(const std::string& searchText, std::optional<std::int64_t> selectedTag) {
    if (searchText == searchText_ && selectedTag == selectedTag_)
        return;
    // Typing on at the end of the search text only narrows the shown list. A character that
    // could join the one before it (a combining mark) asks for the whole computation.
    const bool narrows = selectedTag == selectedTag_ && searchText.size() > searchText_.size() &&
                         searchText.starts_with(searchText_) &&
                         unicode::isAscii(std::string_view(searchText).substr(searchText_.size()));
    // Stored only after the comparison above, which needs the old text, and before the branches,
    // which both read the members. Going from "ki" to "kic" narrows; going back to "ki" can bring
    // back dropped rows and needs the whole computation.
    searchText_ = searchText;
    selectedTag_ = selectedTag;
    emit updateStarted();
    if (narrows) {
        beginResetModel();
        narrowWaves(rows_, searchText_);
        rowIndexValid_ = false;
        endResetModel();
        emit rowsChanged();
    } else {
        recompute();
    }
    emit updateFinished();
}

void WaveListModel::recompute() {
    beginResetModel();
    rows_ = keyedFilteredWaves(library_.waves(), searchText_, selectedTag_);
    // Marked before the reset ends, because a view may call rowOf while it handles the end of the
    // reset.
    rowIndexValid_ = false;
    endResetModel();
    emit rowsChanged();
}

// The first lookup after rows have shifted walks the whole list; later ones are single hash
// lookups until the next shift.
int WaveListModel::rowOf(std::int64_t globalIndex) const {
    if (!rowIndexValid_) {
        rowIndex_.clear();
        rowIndex_.reserve(rows_.waves.size());
        for (std::size_t row = 0; row < rows_.waves.size(); ++row)
            rowIndex_.emplace(rows_.waves[row].globalIndex(), static_cast<int>(row));
        rowIndexValid_ = true;
    }
    auto found = rowIndex_.find(globalIndex);
    return found == rowIndex_.end() ? -1 : found->second;
}

// The pointer leads into the row vector, so it holds only until the rows change next.
const Wave* WaveListModel::waveAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.waves.size())
        return nullptr;
    return &rows_.waves[static_cast<std::size_t>(row)];
}

const WaveKey* WaveListModel::keyAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.keys.size())
        return nullptr;
    return &rows_.keys[static_cast<std::size_t>(row)];
}

int WaveListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has rows only under the invalid root index; a valid parent is one of the samples
    // and has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.waves.size());
}

QVariant WaveListModel::data(const QModelIndex& index, int role) const {
    const Wave* wave = waveAt(index.row());
    if (wave == nullptr || index.column() != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Taken from the key, which already holds the decoded name.
        return QString::fromStdString(rows_.keys[static_cast<std::size_t>(index.row())].name);
    case globalIndexRole:
        return static_cast<qlonglong>(wave->globalIndex());
    default:
        return {};
    }
}

Qt::ItemFlags WaveListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList WaveListModel::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* WaveListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    const Wave* wave = waveAt(indexes.first().row());
    if (wave == nullptr)
        return nullptr;
    auto* data = new QMimeData;
    data->setText(QString::number(wave->globalIndex()));
    return data;
}

void WaveListModel::libraryChanged(const Change& change) {
    if (change.field != Field::waves)
        return;
    emit updateStarted();
    // 256 numbers are still placed singly; 257 lead to one reset.
    if (change.kind == Change::Kind::reset || change.ids.size() > kMaxSingleUpdates) {
        recompute();
    } else {
        for (std::int64_t globalIndex : change.ids) {
            if (change.kind == Change::Kind::removed)
                removeSample(globalIndex);
            else
                place(globalIndex);
        }
    }
    emit updateFinished();
}

bool WaveListModel::isShown(const Wave& wave) const {
    // The filter's own rule, on one sample.
    return !filteredWaves(std::span<const Wave>(&wave, 1), searchText_, selectedTag_).empty();
}

// A binary search that treats the list as if withoutRow had been taken out already, so a changed
// sample is never compared with its own old key.
int WaveListModel::sortedPosition(const WaveKey& key, std::int64_t globalIndex, int withoutRow) const {
    const int count = static_cast<int>(rows_.waves.size()) - (withoutRow >= 0 ? 1 : 0);
    // The first position whose sample sorts after this one, by name and then by number (the
    // library's order, which the filter's stable sort keeps among equal names).
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        // With five rows and withoutRow 2, positions 0 to 3 stand for rows 0, 1, 3 and 4.
        const auto row =
            static_cast<std::size_t>(withoutRow >= 0 && middle >= withoutRow ? middle + 1 : middle);
        const std::string& otherKey = rows_.keys[row].sortKey;
        const bool before = otherKey < key.sortKey ||
                            (otherKey == key.sortKey && rows_.waves[row].globalIndex() < globalIndex);
        if (before)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Ends in one of four ways: the sample leaves the list, enters it, is updated where it stands, or
// moves. A number the library no longer knows counts as a removal.
void WaveListModel::place(std::int64_t globalIndex) {
    const Wave* wave = library_.findWave(globalIndex);
    if (wave == nullptr) {
        removeSample(globalIndex);
        return;
    }
    const int row = rowOf(globalIndex);
    if (!isShown(*wave)) {
        removeSample(globalIndex);
        return;
    }
    // Made with the list's own flag, so that the new key and the old ones compare by the same
    // rule.
    WaveKey key = waveKey(*wave, rows_.turkic);
    if (row < 0) {
        const int at = sortedPosition(key, globalIndex, -1);
        beginInsertRows({}, at, at);
        rows_.waves.insert(rows_.waves.begin() + at, *wave);
        rows_.keys.insert(rows_.keys.begin() + at, std::move(key));
        rowIndexValid_ = false;
        endInsertRows();
        emit rowsChanged();
        return;
    }
    const int at = sortedPosition(key, globalIndex, row);
    // The name may have changed without changing the order. No row shifts, so the number map stays
    // valid and only dataChanged is sent.
    if (at == row) {
        rows_.waves[static_cast<std::size_t>(row)] = *wave;
        rows_.keys[static_cast<std::size_t>(row)] = std::move(key);
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
        return;
    }
    // In the list without the row, position at; in the list with it, before row at or at + 1.
    const int destination = at < row ? at : at + 1;
    // Qt counts the destination before the row is taken out: row 1 going to position 3 is
    // announced as 4, row 3 going to position 1 as 1. Announcing row or row + 1 would be refused
    // as no move, which the check above rules out.
    beginMoveRows({}, row, row, {}, destination);
    // Erasing comes first, because at was computed for the list without this row.
    rows_.waves.erase(rows_.waves.begin() + row);
    rows_.keys.erase(rows_.keys.begin() + row);
    rows_.waves.insert(rows_.waves.begin() + at, *wave);
    rows_.keys.insert(rows_.keys.begin() + at, std::move(key));
    rowIndexValid_ = false;
    endMoveRows();
    const QModelIndex moved = index(at);
    // A move tells views only about the order; this makes them read the new contents too.
    emit dataChanged(moved, moved);
    emit rowsChanged();
}

void WaveListModel::removeSample(std::int64_t globalIndex) {
    const int row = rowOf(globalIndex);
    // A sample the filter had left out already causes no signal.
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    rows_.waves.erase(rows_.waves.begin() + row);
    rows_.keys.erase(rows_.keys.begin() + row);
    rowIndexValid_ = false;
    endRemoveRows();
    emit rowsChanged();
}

} // namespace padwright
