/*
 * Lets the user give a set of samples a common name and a running number, and shows the outcome as
 * they type. The sheet keeps the chosen numbers, not the samples: each refresh looks them up in
 * the library again, builds the new names and hands both lists to the preview model, whose rows a
 * delegate paints. Edits to the two fields and changes to the library's samples lead to the same
 * refresh. Applying goes through the same lookup and naming as the preview, then reports through
 * the callback and closes.
 */
#include "browsers/batch_rename_sheet.h"

#include "app/palette.h"
#include "app/type_scale.h"
#include "browsers/wave_row.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace padwright {

namespace {

constexpr int kPreviewMaxHeight = 160;

// One preview line: the old name struck through, an arrow, the new name in blue.
class PreviewLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The list is set to uniform item sizes, so one answer stands for all rows: the height must
    // not depend on the index. It is one caption line plus 2 pixels.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {200, QFontMetrics(TypeScale::font(TextStyle::caption)).height() + 2};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        QFont font = TypeScale::font(TextStyle::caption);
        QFont struck = font;
        struck.setStrikeOut(true);
        const QFontMetrics metrics(font);
        const QString oldName = index.data(Qt::DisplayRole).toString();
        const QString newName = index.data(BatchRenamePreviewModel::newNameRole).toString();
        QRect area = option.rect;
        painter->setFont(struck);
        painter->setPen(Palette::secondaryText(option.palette));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, oldName);
        // Each piece is drawn in what is left of the row. The old name is measured in the
        // struck-out font it was drawn with: if it starts at 0 and is 50 pixels wide, the arrow
        // starts at 54.
        area.setLeft(area.left() + QFontMetrics(struck).horizontalAdvance(oldName) + 4);
        // The arrow between the names, in the secondary colour.
        const QString arrow = QStringLiteral("\u2192");
        painter->setFont(font);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, arrow);
        area.setLeft(area.left() + metrics.horizontalAdvance(arrow) + 4);
        painter->setFont(font);
        painter->setPen(Palette::blue());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, newName);
        painter->restore();
    }
};

} // namespace

// The two lists must have the same length, because data checks a row against waves_ and then reads
// newNames_ at the same place. A different count resets the model; with the same count only the
// contents are reported as changed, so typing a pattern does not make the view start over.
void BatchRenamePreviewModel::show(std::vector<Wave> waves, std::vector<std::string> newNames) {
    if (waves.size() != waves_.size()) {
        beginResetModel();
        waves_ = std::move(waves);
        newNames_ = std::move(newNames);
        endResetModel();
        return;
    }
    waves_ = std::move(waves);
    newNames_ = std::move(newNames);
    // An empty list has no rows to report: the last one would be row -1.
    if (!waves_.empty())
        emit dataChanged(index(0), index(static_cast<int>(waves_.size()) - 1));
}

int BatchRenamePreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(waves_.size());
}

QVariant BatchRenamePreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= waves_.size())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(waves_[row].name());
    case newNameRole:
        return QString::fromStdString(newNames_[row]);
    case Qt::AccessibleTextRole:
        // The strike-through and the arrow exist only in the painting, so a screen reader gets
        // words instead, such as "Kick to Name 1".
        return QString::fromStdString(waves_[row].name()) + QStringLiteral(" to ") +
               QString::fromStdString(newNames_[row]);
    default:
        return {};
    }
}

// Numbers the library does not find are skipped, so the result can be shorter than the list passed
// in. Sorting decides which sample gets which new number, whatever order they were chosen in: 12,
// 3 and 7 with start 1 give sample 3 the number 1, sample 7 the number 2 and sample 12 the number
// 3. The samples are returned as copies.
std::vector<Wave> BatchRenameSheet::wavesToRename(const RolandLibrary& library,
                                                  std::span<const std::int64_t> globalIndices) {
    std::vector<Wave> found;
    for (std::int64_t number : globalIndices)
        if (const Wave* wave = library.findWave(number))
            found.push_back(*wave);
    std::sort(found.begin(), found.end(),
              [](const Wave& a, const Wave& b) { return a.globalIndex() < b.globalIndex(); });
    return found;
}

// "Kick" with start 5 and offset 2 gives "Kick 7". The pattern is not trimmed, so "Kick " gives
// two spaces before the number.
std::string BatchRenameSheet::newName(const std::string& pattern, std::int64_t startNumber, std::size_t offset) {
    return pattern + " " + std::to_string(startNumber + static_cast<std::int64_t>(offset));
}

bool BatchRenameSheet::canRename(const QString& pattern) {
    // QString::trimmed removes the Unicode white space, the space separators among it.
    return !pattern.trimmed().isEmpty();
}

QString BatchRenameSheet::titleText(std::size_t count) {
    return QStringLiteral("Rename %1 Sounds").arg(static_cast<qulonglong>(count));
}

BatchRenameSheet::BatchRenameSheet(RolandLibrary& library, std::vector<std::int64_t> globalIndices, Done onDone,
                                   QWidget* parent)
    : QDialog(parent), library_(library), globalIndices_(std::move(globalIndices)), onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("batchRenameSheet"));
    setWindowTitle(QStringLiteral("Rename Sounds"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    title_ = new QLabel(titleText(globalIndices_.size()), this);
    title_->setFont(TypeScale::font(TextStyle::headline));
    layout->addWidget(title_);

    auto* fields = new QHBoxLayout;
    pattern_ = new QLineEdit(QStringLiteral("Name"), this);
    pattern_->setPlaceholderText(QStringLiteral("Name Pattern"));
    pattern_->setAccessibleName(QStringLiteral("Name Pattern"));
    start_ = new QSpinBox(this);
    // The range limits only the first number. Later ones can pass it: three samples from 9999 on
    // end at 10001.
    start_->setRange(1, 9999);
    start_->setValue(1);
    start_->setPrefix(QStringLiteral("Start: "));
    setStepperName(*start_, QStringLiteral("Start"));
    fields->addWidget(pattern_, 1);
    fields->addWidget(start_);
    layout->addLayout(fields);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("batchRenamePreview"));
    // The platform's gray at 6 % opacity, on rounded corners.
    box->setStyleSheet(QStringLiteral("#batchRenamePreview { background: rgba(128, 128, 128, 15); border-radius: 6px; }"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    boxLayout->setSpacing(4);
    auto* caption = new QLabel(QStringLiteral("Preview"), box);
    caption->setFont(TypeScale::font(TextStyle::caption));
    Palette::setSecondaryText(*caption);
    boxLayout->addWidget(caption);
    previewModel_ = new BatchRenamePreviewModel(this);
    preview_ = new QListView(box);
    preview_->setObjectName(QStringLiteral("batchRenamePreviewList"));
    preview_->setAccessibleName(QStringLiteral("Preview"));
    preview_->setModel(previewModel_);
    // setItemDelegate does not take ownership, so the list is also made the delegate's parent.
    preview_->setItemDelegate(new PreviewLineDelegate(preview_));
    preview_->setUniformItemSizes(true);
    preview_->setSelectionMode(QAbstractItemView::NoSelection);
    preview_->setFocusPolicy(Qt::NoFocus);
    preview_->setFrameShape(QFrame::NoFrame);
    preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    preview_->viewport()->setAutoFillBackground(false);
    preview_->setMaximumHeight(kPreviewMaxHeight);
    boxLayout->addWidget(preview_);
    layout->addWidget(box);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    // A push button in a dialog is auto-default and would become the default while it has the
    // focus. Switching that off leaves Rename as the default.
    cancel_->setAutoDefault(false);
    rename_ = new QPushButton(QStringLiteral("Rename"), this);
    rename_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(rename_);
    layout->addLayout(buttons);

    // Neither signal's value is used: refresh reads both fields itself, so the two can share it.
    connect(pattern_, &QLineEdit::textChanged, this, &BatchRenameSheet::refresh);
    connect(start_, &QSpinBox::valueChanged, this, &BatchRenameSheet::refresh);
    connect(cancel_, &QPushButton::clicked, this, &BatchRenameSheet::cancel);
    connect(rename_, &QPushButton::clicked, this, &BatchRenameSheet::applyRename);
    subscription_ = library_.subscribe([this](const Change& change) {
        if (change.field == Field::waves)
            refresh();
    });
    // The fields got their starting values before the signals were connected, so the first preview
    // has to be asked for here.
    refresh();
}

BatchRenameSheet::~BatchRenameSheet() = default;

QString BatchRenameSheet::pattern() const {
    return pattern_->text();
}

std::int64_t BatchRenameSheet::startNumber() const {
    return start_->value();
}

std::vector<Wave> BatchRenameSheet::waves() const {
    return wavesToRename(library_, globalIndices_);
}

std::string BatchRenameSheet::newName(std::size_t offset) const {
    return newName(pattern().toStdString(), startNumber(), offset);
}

// The offset counts the samples found, not the numbers chosen, so a missing sample leaves no gap
// in the new names.
void BatchRenameSheet::refresh() {
    std::vector<Wave> shown = waves();
    std::vector<std::string> names;
    names.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        names.push_back(newName(i));
    previewModel_->show(std::move(shown), std::move(names));
    rename_->setEnabled(canRename(pattern()));
}

void BatchRenameSheet::applyRename() {
    // The method can be called without the button, so the rule that enables the button is checked
    // again.
    if (!canRename(pattern()))
        return;
    // The samples, pattern and start number are read once before the first rename. The loop then
    // works on its own copies, and all the names come from the same values.
    const std::vector<Wave> targets = waves();
    const std::string typed = pattern().toStdString();
    const std::int64_t start = startNumber();
    // The sheet stops following the library while it renames: each rename would redraw it.
    subscription_.reset();
    for (std::size_t i = 0; i < targets.size(); ++i)
        library_.renameWave(targets[i].globalIndex(), newName(typed, start, i));
    // The callback may be unset. It gets an empty set even when no sample was found, and runs
    // before the dialog is accepted.
    if (onDone_)
        onDone_({});
    accept();
}

// Closes without calling onDone_, so the caller is told nothing through the callback.
void BatchRenameSheet::cancel() {
    reject();
}

} // namespace padwright
