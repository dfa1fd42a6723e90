#pragma once

#include "library/roland_library.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QStyledItemDelegate>

#include <cstdint>

class QListView;
class QPushButton;

namespace padwright {

// The card's tags by index, over the library's tag list. A rename updates its one row; the
// library's reset of the tag list updates every row while the number of tags stays, and resets
// the model only when it changes.
class TagListModel final : public QAbstractListModel {
    Q_OBJECT

  public:
    explicit TagListModel(RolandLibrary& library, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The name (display and edit roles); the index as text for Qt::UserRole.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    void tagListChanged(const Change& change);

    RolandLibrary& library_;
    Subscription subscription_;
    int count_ = 0;
};

// A tag row: the index in a narrow column, then the name field, which stays open.
class TagRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int numberWidth = 24;
    static constexpr int spacing = 8;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Shows the stored name; a field that already shows it is left alone, cursor and all.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

  signals:
    // The user changed the field's text (typing, deleting, pasting).
    void nameEdited(const QPersistentModelIndex& index, const QString& text) const;

  protected:
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

// The "Edit Tags" sheet: one row per tag of the card, each name renamed in the library on every
// change of its field (one undoable step per change of the stored name). "Done" closes it.
class TagListEditorView final : public QDialog {
    Q_OBJECT

  public:
    explicit TagListEditorView(RolandLibrary& library, QWidget* parent = nullptr);

    // Stores the field's whole text as the tag's name, then shows what was stored (at most 12
    // characters).
    void rename(int tagIndex, const QString& text);

    QListView* list() const noexcept { return list_; }
    QPushButton* doneButton() const noexcept { return done_; }
    // The name field of the tag's row.
    QWidget* nameField(int tagIndex) const;

  protected:
    // The sheet opens with "Done" focused, so a keystroke renames nothing by accident.
    void showEvent(QShowEvent* event) override;

  private:
    void openFields(int first, int last);

    RolandLibrary& library_;
    TagListModel* model_;
    TagRowDelegate* delegate_;
    QListView* list_;
    QPushButton* done_;
};

} // namespace padwright
