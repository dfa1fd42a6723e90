/*
 * Presents the library's kits as one flat list: a Recent section between two title rows when there
 * are recent kits, then the kits that match the search. The rows are held as two lists of slots,
 * recent_ and all_; names and states are looked up in the library when data is asked for. Apart
 * from a full reset, a change is worked out as a new slot list, and syncRecent and replaceShown
 * report the difference as removed and inserted rows. The kits' row numbers depend on the size of
 * recent_, so each list changes inside its own begin and end calls.
 */
#include "browsers/kit_list_model.h"

#include "browsers/kit_list_view.h"
#include "browsers/kit_row.h"
#include "library/wave_list_filter.h"

#include <algorithm>

namespace padwright {

KitListModel::KitListModel(RolandLibrary& library, QObject* parent)
    : QAbstractListModel(parent), library_(library) {
    recent_ = computeRecent();
    all_ = computeShown();
    // Remembers which slot was last reported as selected, so that a later change can also refresh
    // the row that loses the selection.
    shownSelection_ = library_.selectedKitSlot();
    subscription_ = library_.subscribe([this](const Change& change) { libraryChanged(change); });
}

void KitListModel::setSearchText(const QString& text) {
    if (text == searchText_)
        return;
    searchText_ = text;
    // Both compute functions read the UTF-8 copy, so it has to be set before the lists are worked
    // out.
    searchUtf8_ = text.toStdString();
    syncRecent();
    replaceShown(computeShown());
}

std::vector<std::int64_t> KitListModel::computeShown() const {
    return KitListView::filteredKits(library_.kits(), searchUtf8_);
}

std::vector<std::int64_t> KitListModel::computeRecent() const {
    return KitListView::recentKits(library_.kits(), library_.recentKitSlots(), searchUtf8_);
}

bool KitListModel::matches(const Kit& kit) const {
    if (searchUtf8_.empty())
        return true;
    return KitListView::kitMatches(kit, searchUtf8_, NameSearch(searchUtf8_));
}

// The row of the first kit in the full list. Three recent kits give 5: a title at row 0, the kits
// at rows 1 to 3, the second title at row 4. Without recent kits there are no titles and the list
// starts at row 0.
int KitListModel::shownOffset() const {
    return recent_.empty() ? 0 : static_cast<int>(recent_.size()) + 2;
}

// Gives no slot for a title or a row out of range, which is how data and flags recognise titles.
// With three recent kits, row 2 is recent_[1], row 4 is a title and row 6 is all_[1].
std::optional<std::int64_t> KitListModel::slotAt(int row) const {
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    if (recent_.empty())
        return all_[static_cast<std::size_t>(row)];
    const int recentCount = static_cast<int>(recent_.size());
    if (row == 0 || row == recentCount + 1)
        return std::nullopt;
    if (row <= recentCount)
        return recent_[static_cast<std::size_t>(row - 1)];
    return all_[static_cast<std::size_t>(row - shownOffset())];
}

// Finds the kit's row in the full list, not its row under Recent, and gives -1 when the search
// hides it.
int KitListModel::rowOfKit(std::int64_t slot) const {
    auto at = std::lower_bound(all_.begin(), all_.end(), slot);
    if (at == all_.end() || *at != slot) {
        // Not in slot order (a card with a duplicated slot): look through.
        at = std::find(all_.begin(), all_.end(), slot);
        if (at == all_.end())
            return -1;
    }
    return shownOffset() + static_cast<int>(at - all_.begin());
}

int KitListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return shownOffset() + static_cast<int>(all_.size());
}

QVariant KitListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    auto slot = slotAt(index.row());
    if (!slot) {
        // Only the titles have no slot, and the Recent title is the one at row 0.
        bool recentTitle = index.row() == 0;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return recentTitle ? QStringLiteral("Recent") : KitListView::allKitsTitle(true);
        case titleRole:
            return true;
        default:
            return {};
        }
    }
    // A listed slot whose kit the library does not find gives empty values.
    const Kit* kit = library_.findKit(*slot);
    if (!kit)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return KitRow::nameText(kit->name());
    case Qt::AccessibleTextRole:
        return KitRow::accessibleText(*kit);
    case slotRole:
        return static_cast<qlonglong>(kit->slot);
    case numberRole:
        return KitRow::numberText(kit->slot);
    case subtitleRole:
        return QString::fromStdString(kit->subName());
    case dirtyRole:
        return kit->isDirty;
    case selectedRole:
        return library_.selectedKitSlot() == kit->slot;
    case titleRole:
        return false;
    default:
        return {};
    }
}

// Titles get no flags, so they can be neither selected nor used.
Qt::ItemFlags KitListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !slotAt(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void KitListModel::libraryChanged(const Change& change) {
    switch (change.field) {
    case Field::kits:
        kitsChanged(change);
        return;
    case Field::recentKitSlots:
        syncRecent();
        return;
    case Field::selectedKitSlot: {
        // The old slot is saved before it is overwritten, because selectedRole is read from the
        // library and both the old and the new row need to be asked again.
        auto previous = shownSelection_;
        shownSelection_ = library_.selectedKitSlot();
        if (previous == shownSelection_)
            return;
        if (previous)
            refreshRows(*previous);
        if (shownSelection_)
            refreshRows(*shownSelection_);
        return;
    }
    default:
        return;
    }
}

void KitListModel::kitsChanged(const Change& change) {
    switch (change.kind) {
    case Change::Kind::reset:
        beginResetModel();
        recent_ = computeRecent();
        all_ = computeShown();
        endResetModel();
        return;
    case Change::Kind::updated:
        // Without a search each kit is listed whatever its name, so an update cannot change which
        // rows there are.
        if (!searchUtf8_.empty()) {
            // A rename can bring a kit into the search or take it out.
            std::vector<std::int64_t> next = all_;
            for (std::int64_t slot : change.ids) {
                const Kit* kit = library_.findKit(slot);
                // The position found serves both as the test for being listed and as the place to
                // insert, which keeps the slots in ascending order.
                auto at = std::lower_bound(next.begin(), next.end(), slot);
                bool listed = at != next.end() && *at == slot;
                bool wanted = kit && matches(*kit);
                if (wanted && !listed)
                    next.insert(at, slot);
                else if (!wanted && listed)
                    next.erase(at);
            }
            replaceShown(std::move(next));
        }
        // replaceShown reports only rows that come or go, so kits that stay need their new
        // contents reported here.
        for (std::int64_t slot : change.ids)
            refreshRows(slot);
        return;
    case Change::Kind::inserted:
    case Change::Kind::removed: {
        std::vector<std::int64_t> next = all_;
        for (std::int64_t slot : change.ids) {
            // The slot is taken out first in both cases, so an inserted kit that is already listed
            // does not appear twice. Inserting slot 4 into 1, 3, 5 gives 1, 3, 4, 5.
            auto [first, last] = std::equal_range(next.begin(), next.end(), slot);
            next.erase(first, last);
            if (change.kind == Change::Kind::removed)
                continue;
            const Kit* kit = library_.findKit(slot);
            if (kit && matches(*kit))
                next.insert(std::upper_bound(next.begin(), next.end(), slot), slot);
        }
        // The Recent section may gain or lose a kit too.
        syncRecent();
        replaceShown(std::move(next));
        return;
    }
    }
}

// A kit can have two rows, one under Recent and one in the full list. Entry i of recent_ is row i
// + 1, after the title.
void KitListModel::refreshRows(std::int64_t slot) {
    auto touch = [this](int row) {
        QModelIndex at = index(row);
        emit dataChanged(at, at);
    };
    for (std::size_t i = 0; i < recent_.size(); ++i)
        if (recent_[i] == slot)
            touch(static_cast<int>(i) + 1);
    if (int row = rowOfKit(slot); row >= 0)
        touch(row);
}

namespace {

// Pairs the elements both lists keep, in order: the longest run when both are sorted.
void markKept(const std::vector<std::int64_t>& before, const std::vector<std::int64_t>& after,
              std::vector<char>& keptBefore, std::vector<char>& keptAfter) {
    keptBefore.assign(before.size(), 0);
    keptAfter.assign(after.size(), 0);
    std::size_t i = 0;
    std::size_t j = 0;
    // From 1, 3, 5 to 1, 4, 5 the walk pairs 1, passes 3 and then 4 as the smaller values, and
    // pairs 5. In unsorted lists it may pair fewer, which costs extra removals and insertions but
    // does not change the final list.
    while (i < before.size() && j < after.size()) {
        if (before[i] == after[j]) {
            keptBefore[i++] = 1;
            keptAfter[j++] = 1;
        } else if (before[i] < after[j]) {
            ++i;
        } else {
            ++j;
        }
    }
}

} // namespace

// Turns all_ into next while telling views about each run of rows. With offset 5, going from 1, 3,
// 5 to 1, 4, 5 removes row 6 and then inserts row 6; the rows of 1 and 5 are not reported as
// removed.
void KitListModel::replaceShown(std::vector<std::int64_t> next) {
    if (next == all_)
        return;
    std::vector<char> keptBefore;
    std::vector<char> keptAfter;
    markKept(all_, next, keptBefore, keptAfter);
    const int offset = shownOffset();
    // Removals from the back, so earlier rows keep their numbers; then what is left is the
    // kept part of next, and the insertions fill it in from the front.
    for (std::size_t end = all_.size(); end > 0;) {
        if (keptBefore[end - 1]) {
            --end;
            continue;
        }
        // Neighbouring dropped entries are joined into one run, so that views get one notice for
        // the run. The last row passed is inclusive, hence the -1.
        std::size_t begin = end - 1;
        while (begin > 0 && !keptBefore[begin - 1])
            --begin;
        beginRemoveRows({}, offset + static_cast<int>(begin), offset + static_cast<int>(end) - 1);
        all_.erase(all_.begin() + static_cast<std::ptrdiff_t>(begin),
                   all_.begin() + static_cast<std::ptrdiff_t>(end));
        endRemoveRows();
        end = begin;
    }
    // Everything in all_ before begin already equals next, so one index fits both lists.
    for (std::size_t begin = 0; begin < next.size();) {
        if (keptAfter[begin]) {
            ++begin;
            continue;
        }
        std::size_t end = begin;
        while (end < next.size() && !keptAfter[end])
            ++end;
        beginInsertRows({}, offset + static_cast<int>(begin), offset + static_cast<int>(end) - 1);
        all_.insert(all_.begin() + static_cast<std::ptrdiff_t>(begin),
                    next.begin() + static_cast<std::ptrdiff_t>(begin),
                    next.begin() + static_cast<std::ptrdiff_t>(end));
        endInsertRows();
        begin = end;
    }
}

// Recent slots need not be in ascending order, so the pairing in replaceShown does not suit them.
// Instead the common start and end are kept and the part between is replaced.
void KitListModel::syncRecent() {
    std::vector<std::int64_t> next = computeRecent();
    if (next == recent_)
        return;
    const int before = static_cast<int>(recent_.size());
    const int after = static_cast<int>(next.size());
    // The new list cannot be empty too, as equal lists have returned above. Two recent kits insert
    // rows 0 to 3.
    if (before == 0) {
        // The section appears with both titles.
        beginInsertRows({}, 0, after + 1);
        recent_ = std::move(next);
        endInsertRows();
        return;
    }
    // Both titles go with the last recent kit.
    if (after == 0) {
        beginRemoveRows({}, 0, before + 1);
        recent_.clear();
        endRemoveRows();
        return;
    }
    // The recent rows lie between the two titles, from row 1.
    std::size_t prefix = 0;
    while (prefix < recent_.size() && prefix < next.size() && recent_[prefix] == next[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // The end may use only what the common start has left, or an entry could be counted twice:
    // from 4, 4 to 4 the start takes one entry and the end must take none.
    while (suffix < recent_.size() - prefix && suffix < next.size() - prefix &&
           recent_[recent_.size() - 1 - suffix] == next[next.size() - 1 - suffix])
        ++suffix;
    // From 7, 2, 9 to 2, 7, 9 the start keeps nothing and the end keeps 9, so rows 1 to 2 are
    // removed and rows 1 to 2 inserted.
    const auto removeEnd = recent_.size() - suffix;
    if (removeEnd > prefix) {
        // The title shifts each index by one, so the last removed index, removeEnd - 1, is row
        // removeEnd.
        beginRemoveRows({}, 1 + static_cast<int>(prefix), static_cast<int>(removeEnd));
        recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(prefix),
                      recent_.begin() + static_cast<std::ptrdiff_t>(removeEnd));
        endRemoveRows();
    }
    const auto insertEnd = next.size() - suffix;
    if (insertEnd > prefix) {
        beginInsertRows({}, 1 + static_cast<int>(prefix), static_cast<int>(insertEnd));
        recent_.insert(recent_.begin() + static_cast<std::ptrdiff_t>(prefix),
                       next.begin() + static_cast<std::ptrdiff_t>(prefix),
                       next.begin() + static_cast<std::ptrdiff_t>(insertEnd));
        endInsertRows();
    }
}

} // namespace padwright
