/*
 * Lets the user edit the card's tag names in a list whose name fields are open all the time.
 * Typing goes from the field through TagRowDelegate::nameEdited to TagListEditorView::rename and
 * into the library; the library's change notice comes back through TagListModel, whose dataChanged
 * refreshes the field. A model reset closes the open fields, so the sheet opens them again after
 * each one.
 */
#include "browsers/tag_list_editor_view.h"

#include "app/palette.h"
#include "app/type_scale.h"
#include "browsers/browser_columns.h"
#include "browsers/row_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace padwright {

// ---- the model ----

namespace {

// No tag list counts as zero tags, so the model is then empty.
int tagCount(const RolandLibrary& library) {
    const auto& tags = library.tagList();
    return tags ? static_cast<int>(tags->count()) : 0;
}

} // namespace

TagListModel::TagListModel(RolandLibrary& library, QObject* parent)
    : QAbstractListModel(parent), library_(library), count_(tagCount(library)) {
    subscription_ = library_.subscribe([this](const Change& change) {
        if (change.field == Field::tagList)
            tagListChanged(change);
    });
}

int TagListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

// Rows are checked against count_ and the tag list against null, since a view can ask for data
// after the library has dropped its list and before the model has followed.
QVariant TagListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_ || !library_.tagList())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdString(library_.tagList()->name(index.row()));
    case Qt::UserRole:
        return QString::number(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags TagListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// Turns a tag list notice into the smallest model signal that fits, because a reset destroys the
// open fields along with their cursor and focus.
void TagListModel::tagListChanged(const Change& change) {
    int count = tagCount(library_);
    if (count != count_) {
        beginResetModel();
        // count_ changes between the begin and end calls, so views see the old number of rows
        // before the reset and the new one after it.
        count_ = count;
        endResetModel();
        return;
    }
    // Without rows, index(count_ - 1) below would be an invalid index.
    if (count_ == 0)
        return;
    if (change.kind == Change::Kind::updated) {
        // Ids outside the list are skipped: with 16 tags, ids 3 and 20 refresh row 3 alone.
        for (std::int64_t id : change.ids) {
            if (id < 0 || id >= count_)
                continue;
            QModelIndex at = index(static_cast<int>(id));
            emit dataChanged(at, at);
        }
        return;
    }
    // A reset with the same number of tags (a save, a new card): every name may differ, but the
    // rows and their open fields stay.
    emit dataChanged(index(0), index(count_ - 1));
}

// ---- the rows ----

void TagRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    painter->save();
    QRect number(option.rect.left(), option.rect.top(), numberWidth, option.rect.height());
    painter->setFont(TypeScale::monospaced(TextStyle::body));
    painter->setPen(Palette::secondaryText(option.palette));
    painter->drawText(number, Qt::AlignCenter, index.data(Qt::UserRole).toString());
    painter->restore();
}

QSize TagRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Measured once from a throwaway field and kept, as the list asks for the height of many rows.
    static const int field = QLineEdit().sizeHint().height();
    return {option.rect.width(), field + 6};
}

QWidget* TagRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("tagNameField"));
    field->setPlaceholderText(QStringLiteral("Tag Name"));
    field->setAccessibleName(QStringLiteral("Name of tag %1").arg(index.row()));
    // A persistent index follows its row and turns invalid when the model resets, so a field that
    // outlives its row cannot name another tag.
    QPersistentModelIndex row(index);
    // textEdited is sent for the user's edits but not for setText, so refreshing the field in
    // setEditorData does not start another rename.
    connect(field, &QLineEdit::textEdited, this,
            [this, row](const QString& text) { emit nameEdited(row, text); });
    return field;
}

void TagRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* field = qobject_cast<QLineEdit*>(editor);
    QString stored = index.data(Qt::EditRole).toString();
    // setText would put the cursor at the end, which would disturb typing in the middle of a name.
    if (field && field->text() != stored)
        field->setText(stored);
}

void TagRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const {
    // The field begins after the number column and a gap, and ends a gap before the right edge: in
    // a row 360 wide it starts at 32 and is 320 wide.
    QRect rect = option.rect.adjusted(numberWidth + spacing, 0, -spacing, 0);
    int height = editor->sizeHint().height();
    editor->setGeometry(rect.left(), rect.top() + (rect.height() - height) / 2, rect.width(), height);
}

// ---- the sheet ----

TagListEditorView::TagListEditorView(RolandLibrary& library, QWidget* parent)
    : QDialog(parent), library_(library), model_(new TagListModel(library, this)),
      delegate_(new TagRowDelegate(this)), list_(new QListView(this)),
      done_(new QPushButton(QStringLiteral("Done"), this)) {
    setObjectName(QStringLiteral("tagEditor"));
    setWindowTitle(QStringLiteral("Edit Tags"));
    setMinimumSize(360, 420);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel(QStringLiteral("Edit Tags"), this);
    QFont font = TypeScale::font(TextStyle::title2);
    font.setBold(true);
    title->setFont(font);
    done_->setObjectName(QStringLiteral("doneButton"));
    // Return pressed in a name field would otherwise press "Done" and close the sheet.
    done_->setAutoDefault(false);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(done_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    setUpRowList(*list_, "tagList", QStringLiteral("Tags"), model_, delegate_);
    column->addWidget(list_, 1);

    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(delegate_, &TagRowDelegate::nameEdited, this,
            [this](const QPersistentModelIndex& index, const QString& text) {
                // The index is invalid if the model was reset after the field was made; such an
                // edit is dropped.
                if (index.isValid())
                    rename(index.row(), text);
            });
    // Connected after the list has set its model, so the list has handled the reset before the
    // fields are opened again.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { openFields(0, model_->rowCount() - 1); });
    openFields(0, model_->rowCount() - 1);
}

void TagListEditorView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus is set after the base class has handled the event, so it is the last word on where
    // focus goes.
    done_->setFocus(Qt::OtherFocusReason);
}

// Opens the fields of rows first to last, both included. An empty model gives last = -1, and the
// loop does not run.
void TagListEditorView::openFields(int first, int last) {
    for (int row = first; row <= last; ++row)
        list_->openPersistentEditor(model_->index(row));
}

QWidget* TagListEditorView::nameField(int tagIndex) const {
    return list_->indexWidget(model_->index(tagIndex));
}

void TagListEditorView::rename(int tagIndex, const QString& text) {
    library_.renameTag(tagIndex, text.toStdString());
    // A change that leaves the stored name as it was (a 13th character) announces nothing:
    // show the stored name all the same.
    auto* field = qobject_cast<QLineEdit*>(nameField(tagIndex));
    // A row without an open field gives null, and there is nothing to refresh.
    if (field)
        delegate_->setEditorData(field, model_->index(tagIndex));
}

QDialog* makeTagEditorSheet(RolandLibrary& library, QWidget* parent) {
    return new TagListEditorView(library, parent);
}

} // namespace padwright
