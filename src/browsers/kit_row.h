#pragma once

#include "library/ports.h"
#include "library/roland_library.h"

#include <QString>
#include <QFont>
#include <QStyledItemDelegate>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace padwright {

// One row of the kit sidebar: what it shows and what it does to its kit. The texts and rules
// are plain functions; KitRowDelegate draws the row and makes its rename field, and the sidebar
// (KitListView) wires the menu, the confirmation and the export to them.
struct KitRow {
    // The commands of the row's context menu.
    enum class Command { duplicateKit, copyPads, pastePads, rename, exportKit, deleteKit };

    // One entry of the context menu; a separator when command is none.
    struct MenuItem {
        std::optional<Command> command;
        QString title;
        QString helpText;
        bool destructive = false;
    };

    // slot + 1 as "%03d": 001 for slot 0, 1000 for slot 999.
    static QString numberText(std::int64_t slot);
    // "Kit " and slot + 1.
    static QString numberAccessibleText(std::int64_t slot);
    // The name, or "(untitled)" when it is empty.
    static QString nameText(std::string_view name);
    // "Kit subtitle: " and the subtitle.
    static QString subtitleAccessibleText(std::string_view subtitle);
    // What a screen reader says for the whole row: number, name, subtitle, unsaved mark.
    static QString accessibleText(const Kit& kit);
    // Delete kit "<name or (untitled)>"?
    static QString deleteTitle(std::string_view name);
    static QString deleteMessage();
    // The context menu in its order; "Paste Pads" only while pads have been copied.
    static std::vector<MenuItem> menuItems(bool hasCopiedPads);
    // The folder chooser of "Export Kit…".
    static FolderRequest exportRequest(const std::filesystem::path& startFolder);
    // The text a rename starts with: the stored name, never "(untitled)".
    static QString renameStartText(const Kit& kit);

    // Stores the typed name (untrimmed; the library keeps its first 8 characters).
    static void commitRename(RolandLibrary& library, std::int64_t slot, const QString& name);
    // A full copy in the first free slot, which becomes the selected kit; nothing when no slot
    // is free.
    static void duplicateKit(RolandLibrary& library, std::int64_t slot);
    // Removes the kit from the loaded state (its file stays on the card). A selection of the
    // kit moves to the first kit left, or to none.
    static void deleteKit(RolandLibrary& library, std::int64_t slot);
};

// Draws the sidebar's rows: section titles, and kit rows with the number, the name (or
// "(untitled)") over the subtitle, and the orange unsaved mark. Its editor is the rename field,
// which stays open until Return stores its text (see KitListView::startRename).
class KitRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int numberWidth = 40;
    static constexpr int horizontalMargin = 8;
    static constexpr int spacing = 8;
    static constexpr int dotSize = 8;

    // The part of a row's rectangle that holds the name and subtitle, and the rename field.
    static QRect nameColumn(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // The field keeps what is typed: neither a change of the kit nor leaving the field touches
    // it, and only Return stores it.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

  signals:
    // Return was pressed in the rename field of the row.
    void renameCommitted(const QPersistentModelIndex& index, const QString& text) const;

  protected:
    // No default key or focus handling: leaving the field neither stores nor closes it.
    bool eventFilter(QObject*, QEvent*) override { return false; }

  private:
    // The heights of the three kinds of row, measured again when the application's font changes:
    // the list asks for every row's height whenever it lays itself out.
    struct Heights {
        QFont font;
        int title = 0;
        int plain = 0;
        int withSubtitle = 0;
    };
    const Heights& heights() const;

    mutable std::optional<Heights> heights_;
};

} // namespace padwright
