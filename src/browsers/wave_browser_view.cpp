/*
 * Shows the sample library as a filterable list that paints its rows and lends a real WaveRow
 * widget to those that need one: the hovered row, a row asked for, one being edited, one with its
 * loop panel open. Scrolling, layout and resizing end in layoutRows, which takes widgets back
 * before it places others. The column around the list holds the filter, the selection by sample
 * number, the footer, the import queue and the delete and batch rename dialogs. Library changes
 * reach it through its subscription and the model's signals.
 */
#include "browsers/wave_browser_view.h"

#include "app/alert.h"
#include "app/icons.h"
#include "app/palette.h"
#include "app/sample_player.h"
#include "app/type_scale.h"
#include "browsers/batch_rename_sheet.h"
#include "browsers/browser_columns.h"
#include "browsers/flat_scroll_bar.h"
#include "browsers/tag_color.h"
#include "browsers/wave_list_model.h"
#include "browsers/wave_row.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <tuple>

namespace padwright {

namespace fs = std::filesystem;

namespace {

// The green frame over the list while files hover over it.
class DropOverlay final : public QWidget {
public:
    // The frame starts hidden and lets mouse events through, so it does not take clicks from the
    // rows under it.
    explicit DropOverlay(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("dropOverlay"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Palette::green();
        fill.setAlphaF(0.08F);
        painter.fillRect(rect(), fill);
        painter.setPen(QPen(Palette::green(), 3));
        painter.setBrush(Qt::NoBrush);
        // Inset by half of the 3 pixel pen, so the whole stroke falls inside the widget instead of
        // being cut at its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    }
};

// Gives rows their heights; the row widgets draw the rest.
class WaveRowDelegate final : public QStyledItemDelegate {
public:
    // The view becomes the delegate's QObject parent and so deletes it. The const_cast serves that
    // link; the delegate itself just reads the view.
    WaveRowDelegate(const WaveListView& view, const WaveListModel& model)
        : QStyledItemDelegate(const_cast<WaveListView*>(&view)), view_(view), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // A row without a sample counts as closed. Height for a panel is given under the same
        // condition by which needsWidget and layoutRows keep a widget there; if the two differed,
        // a tall row could be left to drawRow, which paints the closed form.
        const Wave* wave = model_.waveAt(index.row());
        // The set of open panels is asked first: it is almost always empty.
        const bool expanded = wave != nullptr && view_.isExpanded(wave->globalIndex()) && wave->hasMeasure();
        return {100, view_.rowHeight(expanded)};
    }

    // Left empty because WaveListView::drawRow paints the whole row itself, without the delegate.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}

private:
    const WaveListView& view_;
    const WaveListModel& model_;
};

// A sample tree with loop settings, for measuring a row with its panel open.
Wave measuringSample() {
    SpdNode node = SpdNode::container("WvPrm");
    node.encodeName("Measure", "Nm", Wave::kNameLength);
    node.setChildText("Measure", "0");
    return Wave{2, 0, std::move(node), false, true};
}

// URLs that name no local file are skipped, so the result can be shorter than the drop, or empty.
std::vector<fs::path> localFiles(const QList<QUrl>& urls) {
    std::vector<fs::path> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

} // namespace

// ---- the list ----

WaveListView::WaveListView(WaveListModel& model, RolandLibrary& library, SamplePlayer& player,
                           QWidget* parent)
    : QTreeView(parent), model_(model), library_(library), player_(player), overlay_(new DropOverlay(this)) {
    setObjectName(QStringLiteral("sampleList"));
    setAccessibleName(QStringLiteral("Samples"));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // An open loop panel makes a row taller, so the tree may not take one height for all rows.
    setUniformRowHeights(false);
    // Per item, so only the rows in sight are ever measured.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useFlatScrollBar(*verticalScrollBar());
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // This has to follow setDragDropMode, which switches drops off for DragOnly. The drag and drop
    // handlers below then deal with files themselves.
    setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);
    // Moves without a button tell which row is under the pointer.
    setMouseTracking(true);
    setItemDelegate(new WaveRowDelegate(*this, model_));

    // The heights of a row without and with its loop panel, from the row that lays out the
    // painted rows' parts.
    template_ = new WaveRow(library_, player_, viewport());
    template_->setObjectName(QStringLiteral("sampleRowTemplate"));
    template_->hide();
    // Measured open first and closed last: the template stays closed, the form that rowParts lays
    // out for the painted rows.
    template_->setWave(measuringSample(), true);
    expandedHeight_ = template_->sizeHint().height();
    template_->setWave(measuringSample(), false);
    collapsedHeight_ = template_->sizeHint().height();

    // The painted rows show the playing sample's stop button.
    connect(&player_, &SamplePlayer::playingIndexChanged, viewport(), qOverload<>(&QWidget::update));
    // The model is set last, since laying out its rows asks the delegate for the two heights
    // measured above.
    setModel(&model_);
}

// Makes a widget when lend finds no spare one. It is a child of the viewport and is reused for one
// sample after another rather than deleted after use.
WaveRow* WaveListView::makeRow() {
    auto* row = new WaveRow(library_, player_, viewport());
    ++madeRows_;
    // Rows are shown once, out of sight, and only ever moved after that: a row shown under the
    // pointer while the pointer's own move is handled would leave its button marked as under
    // the pointer after the pointer has gone.
    park(*row);
    row->show();
    // Open panels are remembered by sample number, so they outlast the widget that shows them. The
    // layout is delayed, so the rows are measured again after this signal has been handled.
    connect(row, &WaveRow::loopSettingsToggled, this, [this](std::int64_t globalIndex, bool open) {
        if (open)
            expanded_.insert(globalIndex);
        else
            expanded_.erase(globalIndex);
        scheduleDelayedItemsLayout();
    });
    connect(row, &WaveRow::deleteRequested, this, [this](const Wave& wave) {
        if (onDeleteRequest)
            onDeleteRequest(wave);
    });
    return row;
}

// Finds the first and last row that show in the viewport, partly visible ones included, or -1 and
// -1 for none. With 20 rows that end above the bottom edge, the lower probe hits nothing and the
// last row is 19. The loops over this range also test row >= 0, because -1 <= -1 would let the
// empty case in.
std::pair<int, int> WaveListView::rowsInSight() const {
    const int count = model_.rowCount();
    // Nothing is in sight until the view has laid out its rows; below the last row, the list
    // ends.
    const QModelIndex top = count > 0 && viewport()->height() > 0 ? indexAt(QPoint(1, 0)) : QModelIndex();
    if (!top.isValid())
        return {-1, -1};
    const QModelIndex bottom = indexAt(QPoint(1, viewport()->height() - 1));
    return {top.row(), bottom.isValid() ? bottom.row() : count - 1};
}

// Returns the sample's widget, lending one if its row is in sight, and null otherwise. The number
// goes into asked_, which makes layoutRows keep the widget until the row leaves the viewport. The
// pointer is good for no longer than that, as the widget then goes on to show another sample.
WaveRow* WaveListView::rowFor(std::int64_t globalIndex) {
    // A row asked for keeps its widget while in sight: the caller holds it.
    if (auto found = lent_.find(globalIndex); found != lent_.end()) {
        asked_.insert(globalIndex);
        return found->second;
    }
    const auto [first, last] = rowsInSight();
    for (int row = first; row >= 0 && row <= last; ++row) {
        if (model_.waveAt(row)->globalIndex() == globalIndex) {
            asked_.insert(globalIndex);
            return lend(row);
        }
    }
    return nullptr;
}

// Lists just the rows that have a widget at the moment; painted rows are not among them.
std::vector<WaveRow*> WaveListView::shownRows() const {
    std::vector<WaveRow*> rows;
    for (const auto& [number, row] : lent_)
        rows.push_back(row);
    return rows;
}

// Brings both kinds of row up to date after a change around the samples, such as another selected
// kit. The widgets are told one by one; for painted rows a repaint is enough, since drawRow
// gathers what they show anew each time.
void WaveListView::refreshRows() {
    for (const auto& [number, row] : lent_)
        row->refreshContext();
    viewport()->update();
}

// The rule by which layoutRows decides whether a row in sight keeps the widget it has. A row that
// meets none of the conditions goes back to being painted.
bool WaveListView::needsWidget(std::int64_t globalIndex, const WaveRow& row) const {
    if (hovered_ == globalIndex || asked_.contains(globalIndex) || row.isEditingName())
        return true;
    if (isExpanded(globalIndex) && row.wave().hasMeasure())
        return true;
    // A control of the row being edited keeps it, such as its Start field.
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && row.isAncestorOf(focus);
}

// Gives the row's sample a widget, or refreshes and moves the one it already has. The row must
// exist in the model and hold a sample.
WaveRow* WaveListView::lend(int row) {
    const Wave& wave = *model_.waveAt(row);
    const std::int64_t number = wave.globalIndex();
    WaveRow*& shown = lent_[number];
    // The lookup above has entered a null pointer for a sample new to lent_. A spare widget fills
    // it if there is one, so new widgets are made just when more are lent at once than before.
    if (shown == nullptr) {
        if (spare_.empty()) {
            shown = makeRow();
        } else {
            shown = spare_.back();
            spare_.pop_back();
        }
    }
    shown->setWave(wave, isExpanded(number));
    const QRect area = visualRect(model_.index(row));
    // The widget spans the viewport from its left edge, as drawRow does, so the contents stay in
    // place when a row changes from painted to widget.
    const QRect place(0, area.y(), viewport()->width(), area.height());
    if (shown->geometry() != place)
        shown->setGeometry(place);
    return shown;
}

// Puts the row wholly above the visible area: a row 40 high over a viewport of 300 goes to y =
// -340.
void WaveListView::park(WaveRow& row) {
    row.move(0, -row.height() - viewport()->height());
}

// Turns a widget that layoutRows has already removed from lent_ into a spare. Taking the focus
// away can store the typed text and so lead back into layoutRows. Until the last line the widget
// is in neither lent_ nor spare_, so such an inner run cannot lend it out or give it back a second
// time.
void WaveListView::giveBack(WaveRow& row) {
    // What is being typed into the row goes to its own sample before it shows another.
    if (const QWidget* focus = QApplication::focusWidget(); focus != nullptr && row.isAncestorOf(focus))
        setFocus(Qt::OtherFocusReason);
    // It waits out of sight; moving it is cheaper than hiding and showing it again.
    park(row);
    spare_.push_back(&row);
}

void WaveListView::followPointer() {
    // The rows moved under a pointer that stands still: the row now under it gets the widget.
    if (viewport()->underMouse())
        hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
    // hoverAt returns early when the same sample is still under the pointer, so the widgets are
    // moved to their new places here in any case.
    layoutRows();
}

// The hovered and asked-for samples are forgotten with the old rows. expanded_ is kept, so open
// panels survive a reset, and widgets still lent are sorted out by the next layoutRows.
void WaveListView::reset() {
    QTreeView::reset();
    asked_.clear();
    hovered_.reset();
}

// The base class goes first, because indexAt and visualRect give the new places just after it has
// laid out the rows.
void WaveListView::doItemsLayout() {
    QTreeView::doItemsLayout();
    followPointer();
}

void WaveListView::updateGeometries() {
    QTreeView::updateGeometries();
    layoutRows();
}

void WaveListView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    // Scrolling moves every child of the viewport, the spare rows too: they go back out of sight.
    for (WaveRow* row : spare_)
        park(*row);
    followPointer();
}

void WaveListView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // The overlay is a child of the view outside any layout, so its size is set by hand, 4 pixels
    // inside each edge.
    overlay_->setGeometry(rect().adjusted(4, 4, -4, -4));
    layoutRows();
}

void WaveListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    // The base class takes care of the painted rows. A widget shows the new values once setWave
    // has handed it the changed sample, which the loop below does.
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    if (lent_.empty())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const Wave* wave = model_.waveAt(row);
        if (wave == nullptr)
            continue;
        if (auto found = lent_.find(wave->globalIndex()); found != lent_.end())
            found->second->setWave(*wave, isExpanded(wave->globalIndex()));
    }
}

// Makes the widgets match the rows in sight. With rows 10 to 14 in sight, the widget of row 30 is
// given back, that of row 12 is kept and moved if needsWidget still wants it, and row 13 is lent
// one if its loop panel is open. Widgets for hovering and for requests are not made here; hoverAt
// and rowFor lend those.
void WaveListView::layoutRows() {
    // With no widget lent and no panel open there is nothing to place, which keeps plain scrolling
    // cheap.
    if (lent_.empty() && expanded_.empty())
        return;
    // The widgets whose sample is out of sight or needs none any more go back first: giving one
    // back can store what was typed into it, and so move the rows.
    std::set<std::int64_t> keep;
    auto [first, last] = rowsInSight();
    for (int row = first; row >= 0 && row <= last; ++row) {
        const std::int64_t number = model_.waveAt(row)->globalIndex();
        if (auto found = lent_.find(number); found != lent_.end() && needsWidget(number, *found->second))
            keep.insert(number);
    }
    // The widgets are collected first and given back after the loop, because giveBack can re-enter
    // this method and change lent_ while the iterator is still in use.
    std::vector<WaveRow*> done;
    for (auto it = lent_.begin(); it != lent_.end();) {
        if (keep.contains(it->first)) {
            ++it;
            continue;
        }
        // A sample that loses its widget is no longer asked for, so scrolling back to it shows a
        // painted row again.
        asked_.erase(it->first);
        done.push_back(it->second);
        it = lent_.erase(it);
    }
    for (WaveRow* row : done)
        giveBack(*row);
    // Then the samples in sight that keep a widget or need one are placed.
    std::tie(first, last) = rowsInSight();
    for (int row = first; row >= 0 && row <= last; ++row) {
        const Wave& wave = *model_.waveAt(row);
        const std::int64_t number = wave.globalIndex();
        if (lent_.contains(number) || (isExpanded(number) && wave.hasMeasure()))
            lend(row);
    }
}

// Moves the hover to the sample at the position, or to none when there is no position or no row
// there. An invalid index has row -1, for which waveAt is relied on to give null.
void WaveListView::hoverAt(std::optional<QPoint> position) {
    const QModelIndex index = position ? indexAt(*position) : QModelIndex();
    const Wave* wave = model_.waveAt(index.row());
    const std::optional<std::int64_t> number =
        wave != nullptr ? std::optional(wave->globalIndex()) : std::nullopt;
    // The number alone is not enough: a hovered sample whose widget has been given back has to get
    // one again.
    if (number == hovered_ && (!number || lent_.contains(*number)))
        return;
    // hovered_ changes before layoutRows runs, so needsWidget releases the previous row's widget
    // and keeps the new one.
    hovered_ = number;
    if (number)
        lend(index.row());
    layoutRows();
}

void WaveListView::mouseMoveEvent(QMouseEvent* event) {
    QTreeView::mouseMoveEvent(event);
    // With a button down the user may be selecting or dragging, and a painted row should not turn
    // into a widget in the middle of that.
    if (event->buttons() == Qt::NoButton)
        hoverAt(event->position().toPoint());
}

bool WaveListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Leave:
        // The pointer left the list; a menu opened from a row keeps the row as it is.
        if (QApplication::activePopupWidget() == nullptr)
            hoverAt(std::nullopt);
        break;
    case QEvent::Resize:
        // The painted rows' parts are laid out for the new width now, not while painting.
        rowParts();
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void WaveListView::changeEvent(QEvent* event) {
    QTreeView::changeEvent(event);
    // Another font or style lays the parts out anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        partsWidth_ = -1;
}

void WaveListView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu of the row under the pointer, or from the keyboard, of the current row.
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    const Wave* wave = model_.waveAt(index.row());
    if (wave == nullptr) {
        event->ignore();
        return;
    }
    // The keyboard's current row can be out of sight, and rowFor lends widgets just to rows in
    // sight, so scrolling comes first.
    scrollTo(index);
    // rowFor also marks the row as asked for, so its widget stays while the pointer moves about in
    // the menu.
    WaveRow* row = rowFor(wave->globalIndex());
    if (row == nullptr) {
        event->ignore();
        return;
    }
    event->accept();
    row->showContextMenu(event->reason() == QContextMenuEvent::Mouse
                             ? event->globalPos()
                             : row->mapToGlobal(row->rect().center()));
}

// Lays out the painted rows' parts from the template once per viewport width and keeps them. The
// value -1, set when the font or style changes, matches no width and so forces a new layout.
const WaveRowParts& WaveListView::rowParts() const {
    if (partsWidth_ != viewport()->width()) {
        partsWidth_ = viewport()->width();
        parts_ = template_->partsAt(partsWidth_);
    }
    return parts_;
}

void WaveListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    // The tint comes before the check for a widget, so that a selected row with a widget gets it
    // too, behind the widget.
    if (selectionModel()->isSelected(index)) {
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.22F);
        painter->fillRect(row, tint);
    }
    // A row with a widget is drawn by its widget.
    const Wave* wave = model_.waveAt(index.row());
    if (wave == nullptr || lent_.contains(wave->globalIndex()))
        return;
    const std::int64_t number = wave->globalIndex();
    const WaveRowLook look =
        waveRowLook(*wave, model_.keyAt(index.row())->name, false, player_.playingIndex() == number,
                    library_.selectedKitSlot().has_value(), library_.tagList());
    // The closed height is right for any row that gets here, as a row with an open loop panel is
    // shown by a widget.
    WaveRow::paint(*painter, QRect(row.topLeft(), QSize(row.width(), collapsedHeight_)), rowParts(), look,
                   template_->palette());
}

void WaveListView::startDrag(Qt::DropActions) {
    // The pressed row's sample alone, also when several rows are selected.
    const QModelIndex pressed = currentIndex();
    const Wave* wave = model_.waveAt(pressed.row());
    if (wave == nullptr)
        return;
    // The model's payload: the sample number as plain text.
    QMimeData* data = model_.mimeData({pressed});

    // The drag image: the name on a rounded plate.
    const QString name = QString::fromStdString(wave->name());
    const QFontMetrics metrics(font());
    const QSize size(metrics.horizontalAdvance(name) + 12, metrics.height() + 12);
    const qreal ratio = devicePixelRatioF();
    // The pixmap is made in device pixels but painted in logical ones: at a ratio of 2, a 100 by
    // 30 image has 200 by 60 pixels and stays sharp.
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor plate = palette().color(QPalette::Window);
    plate.setAlphaF(0.92F);
    painter.setBrush(plate);
    painter.setPen(palette().color(QPalette::Mid));
    // The half pixel offsets put the thin outline on pixel centres and keep it inside the image.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 6, 6);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, name);
    painter.end();

    // The drag takes over the mime data, and exec returns when the drop or its cancellation is
    // over.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(size.width() / 2, size.height() / 2));
    drag->exec(Qt::CopyAction);
}

void WaveListView::setDropTargeted(bool targeted) {
    isDropTargeted_ = targeted;
    overlay_->setVisible(targeted);
    if (targeted)
        overlay_->raise();
}

// A drag without URLs is refused and leaves the frame hidden. The base class handlers are not
// called, because they judge a drag by the model and the DragOnly mode, which would turn files
// away.
void WaveListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    setDropTargeted(true);
    event->acceptProposedAction();
}

void WaveListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void WaveListView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTargeted(false);
    event->accept();
}

void WaveListView::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the frame has to be hidden here as well.
    setDropTargeted(false);
    // The drop counts as taken when a handler is set, the data has URLs and the handler returns
    // true, in that order; the handler is not called unless the first two hold.
    const bool taken = onDrop && event->mimeData()->hasUrls() && onDrop(localFiles(event->mimeData()->urls()));
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- the column ----

QString WaveBrowserView::footerText(std::size_t shownCount, std::size_t selectedCount) {
    // One selected sample still shows the size of the list: 37 shown with 1 selected gives "37
    // sounds", and with 2 selected "2 selected".
    if (selectedCount < 2)
        return QStringLiteral("%1 sounds").arg(static_cast<qulonglong>(shownCount));
    return QStringLiteral("%1 selected").arg(static_cast<qulonglong>(selectedCount));
}

QString WaveBrowserView::usageText(const WaveUsage& usage) {
    // Slots and pads count from 0 in the library and from 1 on screen: slot 4 without a name and
    // pad index 8 give "Kit 5 – pad 9".
    QString kit = usage.kitName.empty() ? QStringLiteral("Kit %1").arg(usage.kitSlot + 1)
                                        : QString::fromStdString(usage.kitName);
    QString text = kit + QStringLiteral(" \u2013 pad %1").arg(usage.padIndex + 1);
    if (usage.isSub)
        text += QStringLiteral(" (sub)");
    return text;
}

QString WaveBrowserView::deleteDialogTitle(const std::string& name, std::span<const WaveUsage> usages) {
    const QString quoted = QLatin1Char('"') + QString::fromStdString(name) + QLatin1Char('"');
    if (usages.empty())
        return QStringLiteral("Delete ") + quoted + QStringLiteral("? It isn't used in any kits.");
    // For a sample named Kick with that one use, the text reads: "Kick" is used in: Kit 5 – pad 9.
    // Delete anyway?
    QStringList uses;
    for (const WaveUsage& usage : usages)
        uses << usageText(usage);
    return quoted + QStringLiteral(" is used in: ") + uses.join(QStringLiteral(", ")) +
           QStringLiteral(". Delete anyway?");
}

// Cuts the name at its last dot: kick.v2.wav gives kick.v2, snare stays snare, and .wav stays
// .wav.
std::string WaveBrowserView::importedName(const fs::path& file) {
    const std::string last = file.filename().string();
    const auto dot = last.rfind('.');
    // A leading dot starts a hidden file's name, not an extension.
    if (dot == std::string::npos || dot == 0)
        return last;
    return last.substr(0, dot);
}

// Compares the extension in lower case, so A.WAV is kept and a.aif is dropped; the files keep
// their order. A file named just .wav has no extension for std::filesystem and is dropped too.
std::vector<fs::path> WaveBrowserView::droppedWavFiles(std::span<const fs::path> files) {
    std::vector<fs::path> kept;
    for (const fs::path& file : files) {
        const QString extension = QString::fromStdString(file.extension().string()).toLower();
        if (extension == QStringLiteral(".wav"))
            kept.push_back(file);
    }
    return kept;
}

QString WaveBrowserView::importHelpText() {
    return QStringLiteral("Or drag .wav files directly into the list above");
}

WaveBrowserView::WaveBrowserView(RolandLibrary& library, SamplePlayer& player, QWidget* parent)
    : QWidget(parent), library_(library), player_(player),
      alive_(std::make_shared<WaveBrowserView*>(this)) {
    setObjectName(QStringLiteral("sampleBrowser"));
    setAccessibleName(QStringLiteral("Sample Library"));
    setWindowTitle(QStringLiteral("Sample Library"));
    // Room for a name beside the tag menu, the number and the row's buttons.
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The filter bar.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(8);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setAccessibleName(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this] {
        // Keystrokes that arrive together filter once.
        if (filterScheduled_)
            return;
        filterScheduled_ = true;
        // A zero timer fires once control is back in the event loop. The flag is lowered before
        // filtering, so the next keystroke can schedule again.
        QTimer::singleShot(0, this, [this] {
            filterScheduled_ = false;
            applyFilter();
        });
    });
    tagFilter_ = new QComboBox(this);
    tagFilter_->setFixedWidth(140);
    tagFilter_->setAccessibleName(QStringLiteral("Tag"));
    // activated is sent for the user's choices and not for the changes refreshTagFilter makes.
    // "All Tags" carries no data, so its invalid QVariant becomes no tag.
    connect(tagFilter_, &QComboBox::activated, this, [this](int item) {
        const QVariant value = tagFilter_->itemData(item);
        setSelectedTag(value.isValid() ? std::optional<std::int64_t>(value.toLongLong()) : std::nullopt);
    });
    bar->addWidget(search_, 1);
    bar->addWidget(tagFilter_);
    column->addLayout(bar);

    // The list.
    model_ = new WaveListModel(library_, this);
    list_ = new WaveListView(*model_, library_, player_, this);
    list_->onDrop = [this](const std::vector<fs::path>& files) { return handleDrop(files); };
    list_->onDeleteRequest = [this](const Wave& wave) { requestDelete(wave); };
    column->addWidget(list_, 1);
    connect(model_, &WaveListModel::rowsChanged, this, &WaveBrowserView::refreshFooter);
    // While the model changes its rows, the selection model drops entries by itself. The flag
    // keeps listSelectionChanged from taking that for the user's choice, and afterwards the list's
    // selection is rebuilt from selection_.
    connect(model_, &WaveListModel::updateStarted, this, [this] { restoringSelection_ = true; });
    connect(model_, &WaveListModel::updateFinished, this, [this] {
        restoringSelection_ = false;
        restoreListSelection();
    });
    // The selection model is already there because the list sets its model in its constructor.
    // Giving the list another model later would leave this connection on the old selection model.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WaveBrowserView::listSelectionChanged);

    // The footer.
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("sampleBrowserFooter"));
    footer->setAutoFillBackground(true);
    footer->setBackgroundRole(QPalette::Base);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(8, 8, 8, 8);
    count_ = new QLabel(footer);
    count_->setFont(TypeScale::font(TextStyle::caption));
    count_->setAccessibleName(QStringLiteral("Sound count"));
    Palette::setSecondaryText(*count_);
    footerLayout->addWidget(count_);
    footerLayout->addStretch(1);
    renameSelected_ = new QToolButton(footer);
    renameSelected_->setText(QStringLiteral("Rename Selected\u2026"));
    renameSelected_->setAccessibleName(renameSelected_->text());
    renameSelected_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    renameSelected_->setAutoRaise(true);
    renameSelected_->setIcon(QIcon(Icons::tinted(Icons::systemImage("pencil"), 32, Palette::blue())));
    Palette::setTextColor(*renameSelected_, Palette::blue());
    connect(renameSelected_, &QToolButton::clicked, this, &WaveBrowserView::showBatchRename);
    footerLayout->addWidget(renameSelected_);
    import_ = new QToolButton(footer);
    import_->setText(QStringLiteral("Import Wav\u2026"));
    import_->setAccessibleName(import_->text());
    import_->setToolTip(importHelpText());
    import_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    import_->setAutoRaise(true);
    import_->setIcon(Icons::systemImage("square.and.arrow.down.on.square"));
    Palette::setTextColor(*import_, Palette::green());
    connect(import_, &QToolButton::clicked, this, &WaveBrowserView::showImporter);
    footerLayout->addWidget(import_);
    column->addWidget(footer);

    // Subscribed after the widgets that libraryChanged uses have been made; the two refreshes then
    // fill them for the first time.
    subscription_ = library_.subscribe([this](const Change& change) { libraryChanged(change); });
    refreshTagFilter();
    refreshFooter();
}

// Import callbacks can outlive the view. They reach it through alive_ and stop when the pointer is
// null or its holder is gone.
WaveBrowserView::~WaveBrowserView() {
    *alive_ = nullptr;
}

void WaveBrowserView::libraryChanged(const Change& change) {
    switch (change.field) {
    case Field::tagList:
        refreshTagFilter();
        list_->refreshRows();
        break;
    // A change of kits that lists its ids matters just when it touches the selected kit: with slot
    // 3 selected, {5} is passed over and {3} refreshes the rows. A reset, or having no selected
    // kit, refreshes them in any case. The break under the condition leaves the switch.
    case Field::kits:
    case Field::selectedKitSlot:
    case Field::selectedPadIndex:
        // The assign buttons name the selected kit and pad.
        if (change.field == Field::kits && change.kind != Change::Kind::reset && library_.selectedKitSlot() &&
            std::find(change.ids.begin(), change.ids.end(), *library_.selectedKitSlot()) == change.ids.end())
            break;
        list_->refreshRows();
        break;
    default:
        break;
    }
}

void WaveBrowserView::refreshTagFilter() {
    const std::vector<TagOption> options = tagOptions(library_.tagList());
    // Emptying and refilling moves the current item about, and nobody should hear of these steps
    // in between.
    QSignalBlocker block(tagFilter_);
    tagFilter_->clear();
    tagFilter_->addItem(QStringLiteral("All Tags"));
    int current = 0;
    for (const TagOption& option : options) {
        tagFilter_->addItem(option.label, static_cast<qlonglong>(option.index));
        // The item just added is the last one, count() - 1; "All Tags" occupies entry 0.
        if (selectedTag_ == option.index)
            current = tagFilter_->count() - 1;
    }
    tagFilter_->setCurrentIndex(current);
    if (selectedTag_)
        Palette::setTextColor(*tagFilter_, tagColor(*selectedTag_));
    else
        Palette::setSecondaryText(*tagFilter_);
}

void WaveBrowserView::refreshFooter() {
    count_->setText(footerText(model_->waves().size(), selection_.size()));
    renameSelected_->setVisible(selection_.size() >= 2);
}

// setText also schedules a filter through textChanged. Filtering here makes the result ready when
// this returns, and the scheduled run then finds nothing new.
void WaveBrowserView::setSearchText(const QString& text) {
    search_->setText(text);
    applyFilter();
}

void WaveBrowserView::setSelectedTag(std::optional<std::int64_t> tag) {
    selectedTag_ = tag;
    refreshTagFilter();
    applyFilter();
}

void WaveBrowserView::applyFilter() {
    const std::string search = search_->text().toStdString();
    // Without a real change the model is left alone, and the list keeps its scroll position.
    if (search == model_->searchText() && selectedTag_ == model_->selectedTag())
        return;
    model_->setFilter(search, selectedTag_);
    // A new filter shows its list from the top.
    list_->scrollToTop();
}

// Takes the selection over as sample numbers, which stay true when rows move. Numbers that the
// filter hides drop out at this point, since just rows of the list can be selected.
void WaveBrowserView::listSelectionChanged() {
    if (restoringSelection_)
        return;
    // The user changed the selection: it becomes what the list shows selected.
    selection_.clear();
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        if (const Wave* wave = model_->waveAt(index.row()))
            selection_.insert(wave->globalIndex());
    refreshFooter();
}

// Selects the rows of the numbers in selection_. A number without a row at present is passed over
// but stays in selection_, so it is selected again once the filter lets it back in. The flag stops
// listSelectionChanged from replacing selection_ with the visible part.
void WaveBrowserView::restoreListSelection() {
    restoringSelection_ = true;
    QItemSelection shown;
    for (std::int64_t number : selection_) {
        const int row = model_->rowOf(number);
        if (row >= 0)
            shown.select(model_->index(row), model_->index(row));
    }
    list_->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    restoringSelection_ = false;
    refreshFooter();
}

// ---- importing ----

bool WaveBrowserView::handleDrop(const std::vector<fs::path>& files) {
    // False tells dropEvent to refuse the drop; one WAV file among others is enough to take it.
    std::vector<fs::path> kept = droppedWavFiles(files);
    if (kept.empty())
        return false;
    // The drop is answered at once; the files are imported after it.
    QTimer::singleShot(0, this, [this, kept = std::move(kept)] { importFiles(kept); });
    return true;
}

void WaveBrowserView::handleImport(const std::vector<fs::path>& files) {
    // The import starts from the event loop, after the caller has returned. The timer is bound to
    // this view and does not fire once the view is gone.
    QTimer::singleShot(0, this, [this, files] { importFiles(files); });
}

void WaveBrowserView::importFiles(std::vector<fs::path> files) {
    // The queue is shared because it has to last beyond this call, until the final import reports
    // back.
    auto queue = std::make_shared<std::deque<fs::path>>(files.begin(), files.end());
    // One file at a time: the next starts when the library has finished the one before.
    auto next = std::make_shared<std::function<void()>>();
    // The step function refers to itself weakly, since a strong reference would be a cycle that is
    // never freed. The callback of the running import holds the strong one, so the chain lives
    // while an import is pending and is released when the queue is empty.
    std::weak_ptr<std::function<void()>> weakNext = next;
    std::weak_ptr<WaveBrowserView*> alive = alive_;
    *next = [alive, queue, weakNext] {
        auto self = alive.lock();
        if (!self || *self == nullptr || queue->empty())
            return;
        WaveBrowserView& view = **self;
        const fs::path file = queue->front();
        queue->pop_front();
        auto keep = weakNext.lock();
        // New samples get the tag that is being filtered by, so they pass the tag filter, or 0
        // under "All Tags". The tag is read when a file's turn comes, so changing the filter
        // midway affects the files still waiting.
        view.library_.importSample(file, importedName(file), view.selectedTag_.value_or(0),
                                   [alive, keep](Result<std::int64_t> imported) {
                                       auto self = alive.lock();
                                       if (!self || *self == nullptr)
                                           return;
                                       // A failure is reported and does not stop the queue: if the
                                       // second of three files fails, the third is still tried.
                                       if (!imported)
                                           (*self)->setImportError(QString::fromStdString(imported.error()));
                                       (*keep)();
                                   });
    };
    (*next)();
}

void WaveBrowserView::setImportError(const QString& text) {
    importError_ = text;
    // The latest failure replaces the message of an alert already shown.
    if (importAlert_) {
#ifdef Q_OS_MACOS
        // Converted so that characters such as < in the message are shown as they are and not read
        // as markup.
        importAlert_->setInformativeText(Qt::convertFromPlainText(text));
#else
        importAlert_->setText(text);
#endif
        return;
    }
    // The alert's callback holds the view in a QPointer, which turns null if the view is destroyed
    // first.
    importAlert_ = Alert::show(this, QStringLiteral("Couldn't Import"), text, [self = QPointer<WaveBrowserView>(this)] {
        if (self)
            self->importError_.reset();
    });
}

void WaveBrowserView::showImporter() {
    if (importer_) {
        importer_->raise();
        return;
    }
    auto* dialog = new QFileDialog(this, QStringLiteral("Import Wav"));
    dialog->setObjectName(QStringLiteral("importFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // The first filter is the one in force at the start. Under the other two, files that are not
    // WAV can be chosen, and they go to the library without the check that drops get.
    dialog->setNameFilters({QStringLiteral("WAV files (*.wav *.WAV *.Wav)"),
                            QStringLiteral("Audio files (*.wav *.WAV *.aif *.aiff *.aifc *.mp3 *.m4a "
                                           "*.aac *.flac *.ogg *.caf)"),
                            QStringLiteral("All files (*)")});
    // filesSelected is sent when the dialog is accepted, so cancelling imports nothing.
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& chosen) {
        std::vector<fs::path> files;
        for (const QString& file : chosen)
            files.emplace_back(file.toStdString());
        handleImport(files);
    });
    importer_ = dialog;
    dialog->open();
}

// ---- deleting ----

QString WaveBrowserView::deleteDialogTitle() const {
    // The uses are looked up at the time of the call; without a candidate the title is empty.
    if (!deleteCandidate_)
        return {};
    const std::vector<WaveUsage> uses = library_.usages(deleteCandidate_->globalIndex());
    return deleteDialogTitle(deleteCandidate_->name(), uses);
}

void WaveBrowserView::requestDelete(const Wave& wave) {
    deleteCandidate_ = wave;
    if (deleteBox_)
        deleteBox_->close();
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete Sound"), deleteDialogTitle(),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("deleteSoundConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Plain text keeps a sample name with angle brackets from being read as markup.
    box->setTextFormat(Qt::PlainText);
    QPushButton* remove = box->addButton(QStringLiteral("Delete Sound"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return and Escape both choose Cancel, so deleting takes a deliberate press of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box is opened without waiting for an answer, so the decision arrives here. Any way out
    // other than the delete button counts as cancelling.
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        if (box->clickedButton() == remove)
            confirmDelete();
        else
            cancelDelete();
    });
    deleteBox_ = box;
    box->open();
}

void WaveBrowserView::confirmDelete() {
    if (deleteCandidate_) {
        // The number is copied out and the candidate cleared before the library deletes the
        // sample, so whatever the deletion sets off finds no candidate left.
        const std::int64_t number = deleteCandidate_->globalIndex();
        deleteCandidate_.reset();
        library_.deleteWave(number);
        return;
    }
    deleteCandidate_.reset();
}

void WaveBrowserView::cancelDelete() {
    deleteCandidate_.reset();
}

// ---- batch rename ----

void WaveBrowserView::showBatchRename() {
    if (batchRename_)
        return;
    // The sheet gets its own copy of the numbers, those hidden by the filter included, so a later
    // change of selection does not alter what it renames.
    std::vector<std::int64_t> chosen(selection_.begin(), selection_.end());
    auto* sheet = new BatchRenameSheet(library_, std::move(chosen),
                                       [this](const std::set<std::int64_t>& next) { batchRenameDone(next); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    batchRename_ = sheet;
    sheet->open();
}

// Replaces selection_ with the numbers the sheet hands back, then lets the list and the footer
// follow.
void WaveBrowserView::batchRenameDone(const std::set<std::int64_t>& selection) {
    selection_ = selection;
    restoreListSelection();
}

QWidget* makeSampleBrowserColumn(RolandLibrary& library, SamplePlayer& player, QWidget* parent) {
    return new WaveBrowserView(library, player, parent);
}

} // namespace padwright
