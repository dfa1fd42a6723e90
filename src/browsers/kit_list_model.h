#pragma once

#include "library/roland_library.h"

#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace padwright {

// The kit sidebar's rows over the library's kit list: while recent kits are shown, the title
// "Recent", the recent kits, the title "All Kits" and the kits that match the search; otherwise
// only the matching kits, untitled. It follows the library's change notifications row by row:
// a changed kit updates its rows, an added or removed kit inserts or removes its row, a new
// search removes and inserts only the rows that differ, and only the library's own reset of
// the kit list resets the model.
class KitListModel final : public QAbstractListModel {
    Q_OBJECT

  public:
    enum Role {
        slotRole = Qt::UserRole + 1, // qlonglong; absent on title rows
        numberRole,                  // "%03d" of slot + 1
        subtitleRole,                // QString
        dirtyRole,                   // bool
        selectedRole,                // bool: the library's selected kit
        titleRole,                   // bool: a section title row
    };

    explicit KitListModel(RolandLibrary& library, QObject* parent = nullptr);

    void setSearchText(const QString& text);
    const QString& searchText() const noexcept { return searchText_; }

    const std::vector<std::int64_t>& recentSlots() const noexcept { return recent_; }
    const std::vector<std::int64_t>& shownSlots() const noexcept { return all_; }
    // The slot of a kit row; none for a title row.
    std::optional<std::int64_t> slotAt(int row) const;
    // The row of the kit in the second section, or -1.
    int rowOfKit(std::int64_t slot) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    void libraryChanged(const Change& change);
    void kitsChanged(const Change& change);
    bool matches(const Kit& kit) const;
    // Brings the Recent section to the library's recent kits.
    void syncRecent();
    // Brings the second section to the given slots, inserting and removing only what differs.
    void replaceShown(std::vector<std::int64_t> next);
    void refreshRows(std::int64_t slot);
    int shownOffset() const;
    std::vector<std::int64_t> computeShown() const;
    std::vector<std::int64_t> computeRecent() const;

    RolandLibrary& library_;
    Subscription subscription_;
    QString searchText_;
    std::string searchUtf8_;
    std::vector<std::int64_t> recent_;
    std::vector<std::int64_t> all_;
    std::optional<std::int64_t> shownSelection_;
};

} // namespace padwright
