/*
 * Builds the kit sidebar and turns clicks, keys and menu picks into library calls. A user action
 * changes the library; its change notice then moves the list's keyboard position to the kit now
 * selected, while the rows draw the selection themselves. Work that outlasts a call holds a slot
 * or a persistent index, because row numbers shift as kits come, go or drop out of the search. The
 * sheet, the menu and the delete confirmation delete themselves on close and are held by QPointer,
 * so they read as null afterwards.
 */
#include "browsers/kit_list_view.h"

#include "app/alert.h"
#include "app/icons.h"
#include "browsers/browser_columns.h"
#include "browsers/kit_list_model.h"
#include "browsers/kit_row.h"
#include "browsers/new_kit_sheet.h"
#include "browsers/row_list.h"
#include "browsers/search_field.h"
#include "library/wave_list_filter.h"
#include "platform/path_text.h"
#include "platform/qt_folder_chooser.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace padwright {

// ---- the lists ----

bool KitListView::kitMatches(const Kit& kit, std::string_view searchText, const NameSearch& search) {
    if (search.matches(kit.name()) || search.matches(kit.subName()))
        return true;
    // The number of the kit's file on the card, 0-based, matched exactly as typed.
    char number[16];
    // Slot 4 gives "004", so "04" finds it, while "5" does not, although its row shows 005. Three
    // digits are the minimum width: slot 1000 gives "1000".
    std::snprintf(number, sizeof number, "%03lld", static_cast<long long>(kit.slot));
    return std::string_view(number).find(searchText) != std::string_view::npos;
}

std::vector<std::int64_t> KitListView::filteredKits(std::span<const Kit> kits, std::string_view searchText) {
    std::vector<std::int64_t> result;
    result.reserve(kits.size());
    // An empty text would be found in every number anyway; returning here gives the same list
    // without matching each kit.
    if (searchText.empty()) {
        for (const Kit& kit : kits)
            result.push_back(kit.slot);
        return result;
    }
    NameSearch search(searchText);
    for (const Kit& kit : kits)
        if (kitMatches(kit, searchText, search))
            result.push_back(kit.slot);
    return result;
}

// Walks the recent slots, not the kits, so the result keeps the recent order: recent 7, 2, 9 with
// kits 2 and 7 gives 7, 2. A slot that appears twice in the input appears twice in the result.
std::vector<std::int64_t> KitListView::recentKits(std::span<const Kit> kits,
                                                  std::span<const std::int64_t> recentSlots,
                                                  std::string_view searchText) {
    std::vector<std::int64_t> result;
    if (!searchText.empty())
        return result;
    for (std::int64_t slot : recentSlots) {
        bool exists =
            std::any_of(kits.begin(), kits.end(), [slot](const Kit& kit) { return kit.slot == slot; });
        if (exists)
            result.push_back(slot);
    }
    return result;
}

// The caller passes whether Recent is shown; without it the kits stand alone and need no title to
// set them apart.
QString KitListView::allKitsTitle(bool recentShown) {
    return recentShown ? QStringLiteral("All Kits") : QString();
}

// ---- the view ----

namespace {

// The bar under the list: the control background.
class ButtonBar final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // The line lies on the bar's own top row of pixels, drawn after the fill so that it stays
    // visible.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(rect().topLeft(), rect().topRight());
    }
};

} // namespace

// The list of the sidebar: the arrow keys select the kit they move to. Other moves of the
// current row (a search hiding it, a kit removed) select nothing.
class KitListView::KitList final : public QListView {
  public:
    KitList(KitListView& owner, QWidget* parent) : QListView(parent), owner_(owner) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // A persistent index follows its row when rows are inserted or removed during the key
        // handling, so such a shift alone does not count as a move.
        QPersistentModelIndex before = currentIndex();
        QListView::keyPressEvent(event);
        // Arrow keys send no clicked signal, so the selection is made here. A title row or an
        // invalid index passes through selectRow without effect.
        if (currentIndex() != before)
            owner_.selectRow(currentIndex());
    }

    // A double click on the name starts the rename.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QModelIndex index = indexAt(event->position().toPoint());
        // Only the name column starts a rename; a double click on the number or the unsaved mark
        // goes to the list as usual. A title row can pass this test too, and startRename then
        // returns without opening a field.
        if (index.isValid() &&
            KitRowDelegate::nameColumn(visualRect(index)).contains(event->position().toPoint())) {
            owner_.startRename(index.row());
            return;
        }
        QListView::mouseDoubleClickEvent(event);
    }

  private:
    KitListView& owner_;
};

// Every child gets this view as parent or is taken over by a layout, so Qt deletes them with the
// view and the raw member pointers stay valid for its lifetime.
KitListView::KitListView(RolandLibrary& library, QWidget* parent)
    : QWidget(parent), library_(library), model_(new KitListModel(library, this)),
      delegate_(new KitRowDelegate(this)), searchField_(new SearchField(QStringLiteral("Search kits"), this)),
      list_(new KitList(*this, this)), newKitButton_(new QPushButton(this)) {
    setObjectName(QStringLiteral("kitSidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(8, 8, 8, 8);
    searchLayout->addWidget(searchField_);
    column->addWidget(searchRow);

    // The library's selection is drawn by the rows themselves, so a kit listed under Recent
    // and again below shows as selected in both places.
    setUpRowList(*list_, "kitList", QStringLiteral("Kits"), model_, delegate_);
    // Makes the list emit customContextMenuRequested, which the connection below turns into the
    // row's menu.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(list_, 1);

    auto* bar = new ButtonBar(this);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 8, 8);
    newKitButton_->setObjectName(QStringLiteral("newKitButton"));
    newKitButton_->setText(QStringLiteral("New Kit"));
    newKitButton_->setIcon(Icons::systemImage("plus"));
    newKitButton_->setAccessibleName(QStringLiteral("New Kit"));
    // Keeps Return from pressing this button if the sidebar is placed in a dialog.
    newKitButton_->setAutoDefault(false);
    barLayout->addWidget(newKitButton_);
    column->addWidget(bar);

    connect(searchField_, &SearchField::textChanged, this, &KitListView::setSearchText);
    connect(newKitButton_, &QPushButton::clicked, this, &KitListView::showNewKitSheet);
    connect(list_, &QListView::clicked, this, &KitListView::selectRow);
    // The position arrives in viewport coordinates, which is what indexAt expects and why the
    // viewport, not the list, maps it to the screen. A request below the last row opens nothing.
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        QModelIndex index = list_->indexAt(at);
        if (index.isValid())
            showContextMenu(index.row(), list_->viewport()->mapToGlobal(at));
    });
    connect(delegate_, &KitRowDelegate::renameCommitted, this, &KitListView::commitRename);
    // Subscribed once the model and the list exist, because libraryChanged uses both.
    subscription_ = library_.subscribe([this](const Change& change) { libraryChanged(change); });

    // The default chooser, replaceable through setFolderChoice. The window is looked up when the
    // chooser asks for it, since the view may not be in its final window yet.
    folderChoice_ = [this](const FolderRequest& request) {
        QtFolderChooser chooser([this] { return window(); });
        return chooser.chooseFolder(request);
    };
}

// Drops the subscription while every member is intact. Left to the members' own destruction, it
// would outlive the fields declared after it, which showSelection uses.
KitListView::~KitListView() {
    subscription_.reset();
}

void KitListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event comes each time the sidebar is shown again; only the first one may pick a kit.
    if (appeared_)
        return;
    appeared_ = true;
    // After whatever made the list appear has finished: the window's start selects the
    // remembered kit first.
    QMetaObject::invokeMethod(this, &KitListView::selectFirstKitIfNeeded, Qt::QueuedConnection);
}

void KitListView::libraryChanged(const Change& change) {
    // A new selection names another row, and a changed kit list can move or remove the current
    // one, so both need the position looked up again.
    if (change.field == Field::selectedKitSlot || change.field == Field::kits)
        showSelection();
}

// Leaves an existing selection alone, and selects nothing when the library has no kits.
void KitListView::selectFirstKitIfNeeded() {
    if (library_.selectedKitSlot())
        return;
    const auto& kits = library_.kits();
    if (!kits.empty())
        library_.setSelectedKitSlot(kits.front().slot);
}

void KitListView::setSearchText(const QString& text) {
    // Reached from the field's own signal and from code. The field is written only when the text
    // differs, so typed text is not put back into it.
    if (searchField_->text() != text)
        searchField_->setText(text);
    model_->setSearchText(text);
    // The search may have hidden the selected kit or brought it back, so this runs after the model
    // has its new rows.
    showSelection();
}

// Moves the list's keyboard position to the selected kit's row, without selecting anything.
void KitListView::showSelection() {
    auto slot = library_.selectedKitSlot();
    QModelIndex current = list_->currentIndex();
    // A kit can be listed twice. If the current row already shows it, perhaps under Recent, the
    // position stays there instead of jumping to the second section.
    if (slot && current.isValid() && model_->slotAt(current.row()) == slot)
        return;
    // Also -1 when the search hides the selected kit; the list then has no current row, but the
    // library keeps its selection.
    int row = slot ? model_->rowOfKit(*slot) : -1;
    // Keeps this move from being announced as a change of the current row.
    QSignalBlocker block(list_->selectionModel());
    if (row < 0) {
        list_->selectionModel()->clearCurrentIndex();
        return;
    }
    QModelIndex index = model_->index(row);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // With the signals blocked the list does not hear of the move, so it has to be scrolled here.
    list_->scrollTo(index);
}

void KitListView::selectRow(const QModelIndex& index) {
    if (!index.isValid())
        return;
    auto slot = model_->slotAt(index.row());
    // With nothing selected the optional is empty and differs from any slot, so a first pick goes
    // through. Picking the selected kit again makes no library call.
    if (slot && library_.selectedKitSlot() != slot)
        library_.setSelectedKitSlot(*slot);
}

void KitListView::showNewKitSheet() {
    // One sheet at a time: the pointer turns null when the closed sheet is deleted, which allows
    // the next one.
    if (newKitSheet_)
        return;
    auto* sheet = new NewKitSheet(
        library_, [this](std::int64_t slot) { library_.setSelectedKitSlot(slot); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    newKitSheet_ = sheet;
    // Returns at once; the callback given above selects a kit when the sheet reports its slot.
    sheet->open();
}

void KitListView::startRename(int row) {
    auto slot = model_->slotAt(row);
    const Kit* kit = slot ? library_.findKit(*slot) : nullptr;
    if (!kit)
        return;
    QModelIndex index = model_->index(row);
    if (!list_->isPersistentEditorOpen(index))
        list_->openPersistentEditor(index);
    // The text is set on every call, so choosing Rename while the field is open replaces what was
    // typed with the stored name.
    if (auto* field = qobject_cast<QLineEdit*>(list_->indexWidget(index)))
        field->setText(KitRow::renameStartText(*kit));
}

void KitListView::commitRename(const QPersistentModelIndex& index, const QString& text) {
    if (!index.isValid())
        return;
    // Read before the editor closes and the library changes, because the slot still names the kit
    // when its row moves or disappears.
    auto slot = model_->slotAt(index.row());
    // Close first: the rename may take the row out of the search.
    list_->closePersistentEditor(index);
    if (slot)
        KitRow::commitRename(library_, *slot, text);
}

QMenu* KitListView::makeContextMenu(int row) {
    auto slot = model_->slotAt(row);
    if (!slot)
        return nullptr;
    // At most one menu is tracked, so an older one is closed before its pointer is replaced.
    if (menu_)
        menu_->close();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("kitRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    // The copied pads are checked now, so the Paste entry reflects the moment the menu is made.
    for (const KitRow::MenuItem& item : KitRow::menuItems(library_.copiedPads().has_value())) {
        if (!item.command) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setToolTip(item.helpText);
        // Menus have no destructive colour on the desktop: the trash icon marks it.
        if (item.destructive)
            action->setIcon(Icons::systemImage("trash"));
        int command = static_cast<int>(*item.command);
        // The menu stays open while the library may change. The persistent index follows the kit's
        // row, and if that row is removed the pick does nothing.
        QPersistentModelIndex at(model_->index(row));
        connect(action, &QAction::triggered, this, [this, at, command] {
            if (at.isValid())
                run(at.row(), command);
        });
    }
    menu_ = menu;
    return menu;
}

void KitListView::showContextMenu(int row, const QPoint& globalPosition) {
    if (QMenu* menu = makeContextMenu(row))
        menu->popup(globalPosition);
}

void KitListView::run(int row, int command) {
    auto slot = model_->slotAt(row);
    if (!slot)
        return;
    switch (static_cast<KitRow::Command>(command)) {
    case KitRow::Command::duplicateKit:
        KitRow::duplicateKit(library_, *slot);
        return;
    case KitRow::Command::copyPads:
        library_.copyPads(*slot);
        return;
    case KitRow::Command::pastePads:
        library_.pastePads(*slot);
        return;
    // Rename works on the row, not the slot: the field opens in the row the menu came from, even
    // when the kit is listed twice.
    case KitRow::Command::rename:
        startRename(row);
        return;
    case KitRow::Command::exportKit:
        exportKit(*slot);
        return;
    case KitRow::Command::deleteKit:
        confirmDelete(*slot);
        return;
    }
}

void KitListView::confirmDelete(std::int64_t slot) {
    const Kit* kit = library_.findKit(slot);
    if (!kit)
        return;
    if (deleteConfirmation_)
        deleteConfirmation_->close();
    QString title = KitRow::deleteTitle(kit->name());
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("deleteKitConfirmation"));
    // Otherwise a kit name that looks like markup would be rendered as rich text instead of shown
    // literally.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(KitRow::deleteMessage());
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Return and Escape, so deleting takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Holds the slot, not the kit pointer: open() returns at once, and the kit may be gone when
    // the button is clicked.
    connect(remove, &QPushButton::clicked, this, [this, slot] { KitRow::deleteKit(library_, slot); });
    deleteConfirmation_ = box;
    box->open();
}

void KitListView::exportKit(std::int64_t slot) {
    // Checked before asking, so no folder is requested for a kit that does not exist.
    if (!library_.findKit(slot))
        return;
    auto chosen = folderChoice_(KitRow::exportRequest(toPath(QDir::homePath())));
    // The folder chooser runs its own loop: the kit may be gone by now.
    const Kit* kit = library_.findKit(slot);
    if (!chosen || chosen->empty() || !kit)
        return;
    // The result may arrive after the sidebar is destroyed; the guarded pointer is then null and
    // the result is dropped. A success is not reported.
    QPointer<KitListView> self(this);
    library_.exportKit(slot, RolandLibrary::exportTarget(*chosen, *kit), [self](Result<void> result) {
        if (self && !result)
            self->showExportError(QString::fromStdString(result.error()));
    });
}

void KitListView::showExportError(const QString& message) {
    // The old alert's callback clears exportError_, so it is closed before the new message is
    // stored.
    if (exportAlert_)
        exportAlert_->close();
    exportError_ = message;
    exportAlert_ =
        Alert::show(this, QStringLiteral("Couldn't Export"), message, [self = QPointer<KitListView>(this)] {
            if (self)
                self->exportError_.reset();
        });
}

// Gives the caller a plain widget, owned by the parent passed in.
QWidget* makeKitSidebarColumn(RolandLibrary& library, QWidget* parent) {
    return new KitListView(library, parent);
}

} // namespace padwright
