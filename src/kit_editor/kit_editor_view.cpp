/*
 * Shows and edits one kit: its name, subtitle, volume and tempo, its pads as tiles, the selected
 * pad's inspector and the effects. Edits and selections are written to the library, whose change
 * notices come back through libraryChanged() and update the widgets, so the library holds the
 * state and the view mirrors it. The kit is looked up by kitSlot_ whenever it is needed.
 * refreshKit() rebuilds tiles only when the pad grouping changes, and refreshSelection() keeps
 * tiles and inspector in step with the library's selected pad.
 */
#include "kit_editor/kit_editor_view.h"

#include "app/palette.h"
#include "app/sample_player.h"
#include "app/type_scale.h"
#include "kit_editor/kit_changes.h"
#include "kit_editor/kit_effects_view.h"
#include "kit_editor/pad_cell.h"
#include "kit_editor/pad_detail_view.h"
#include "kit_editor/throttled_slider.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace padwright {

namespace {

// Exclusive ends of three runs of pad indices: 0 to 8 form the grid, 9 to 12 the trigger inputs,
// 13 and 14 the footswitches.
constexpr std::int64_t gridPads = 9;
constexpr std::int64_t triggerEnd = 13;
constexpr std::int64_t footswitchEnd = 15;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A caption over a row of tiles, for the trigger inputs and the footswitches.
QWidget* tileRow(const QString& caption, int maximumWidth, QHBoxLayout*& row, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* text = new QLabel(caption, group);
    text->setFont(TypeScale::font(TextStyle::caption));
    Palette::setSecondaryText(*text);
    column->addWidget(text);
    auto* tiles = new QWidget(group);
    tiles->setMaximumWidth(maximumWidth);
    // Handed back through the reference so that buildCells() can fill it later; its parentWidget()
    // is the tiles widget, which becomes the parent of the cells.
    row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    column->addWidget(tiles);
    return group;
}

// A text field drawn without a frame or a background of its own.
QLineEdit* plainField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFrame(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    return field;
}

// Shows the stored text in a field, keeping the cursor where it was; nothing when it already
// shows it, so typing is not disturbed.
void showText(QLineEdit& field, const std::string& stored) {
    const QString text = QString::fromStdString(stored);
    if (field.text() == text)
        return;
    // Read before setText(), which moves the cursor to the end. If the stored text is shorter, the
    // cursor stops at its end: position 9 becomes 8 for an 8-character name.
    const int cursor = field.cursorPosition();
    field.setText(text);
    field.setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
}

// Drops the slider drags in progress below the widget: the sliders stay when the view shows
// another kit or pad, and a drag's commit goes to what the view shows when it ends.
void cancelSliderGestures(QWidget& widget) {
    // The search covers descendants at any depth, so passing the whole view also reaches the
    // sliders inside its nested widgets.
    for (ThrottledSlider* slider : widget.findChildren<ThrottledSlider*>())
        slider->cancelGesture();
}

} // namespace

// ---- plain functions ----

KitEditorView::PadGroups KitEditorView::padGroups(std::int64_t padCount) {
    PadGroups groups;
    // A small kit has only a grid. A count of 0 gives three empty groups.
    if (padCount < 10) {
        for (std::int64_t i = 0; i < padCount; ++i)
            groups.grid.push_back({i, QString::number(i + 1)});
        return groups;
    }
    for (std::int64_t i = 0; i < gridPads; ++i)
        groups.grid.push_back({i, QString::number(i + 1)});
    // The bounds are cut to the pad count: 11 pads give triggers 9 and 10 and no footswitches,
    // while 15 give 4 triggers and 2 footswitches. Pads from index 15 on get no tile.
    for (std::int64_t i = gridPads; i < std::min(padCount, triggerEnd); ++i)
        groups.triggers.push_back({i, PadCell::slotName(i)});
    for (std::int64_t i = triggerEnd; i < std::min(padCount, footswitchEnd); ++i)
        groups.footswitches.push_back({i, PadCell::slotName(i)});
    return groups;
}

std::optional<std::int64_t> KitEditorView::movedSelection(std::int64_t selected, int rowStep,
                                                          int columnStep) {
    // Trigger and footswitch pads lie outside the 3 by 3 grid, so the arrow keys do not move from
    // them.
    if (selected >= gridPads)
        return std::nullopt;
    // Index 5 is row 1, column 2: down gives 8, while right is clamped to column 2 and gives 5
    // again. From -1 the division yields row 0, column -1, so right leads to pad 0.
    const std::int64_t row = std::clamp<std::int64_t>(selected / 3 + rowStep, 0, 2);
    const std::int64_t column = std::clamp<std::int64_t>(selected % 3 + columnStep, 0, 2);
    return row * 3 + column;
}

// Falls back to pad 0 for a negative index or one past the kit's pads, even when the count is 0.
std::int64_t KitEditorView::appearedPadIndex(std::int64_t selected, std::int64_t padCount) {
    return selected >= 0 && selected < padCount ? selected : 0;
}

QString KitEditorView::title(const Kit* kit) {
    return kit ? QString::fromStdString(kit->name()) : QStringLiteral("Kit");
}

// Rounds to a whole number for display only; the slider's value keeps its fraction.
QString KitEditorView::volumeText(double value) {
    return QString::asprintf("%.0f", value);
}

QString KitEditorView::tempoText(double bpm) {
    return QString::asprintf("%.1f", bpm);
}

// ---- the view ----

KitEditorView::KitEditorView(RolandLibrary& library, SamplePlayer& player, std::int64_t kitSlot,
                             QWidget* parent)
    : QWidget(parent), library_(library), player_(player), kitSlot_(kitSlot) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("kitEditorTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(TypeScale::font(TextStyle::headline));
    title_->setContentsMargins(16, 10, 16, 6);
    layout->addWidget(title_);

    scroll_ = new QScrollArea(this);
    scroll_->setAccessibleName(QStringLiteral("Pads"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // A permanent scroll bar keeps the content width steady when the inspector appears or
    // disappears and the height changes.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setFocusPolicy(Qt::StrongFocus);
    // The filter sees key presses before the scroll area does, which would otherwise scroll on the
    // arrow keys.
    scroll_->installEventFilter(this);
    layout->addWidget(scroll_, 1);

    content_ = new QWidget(scroll_);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(16, 12, 16, 16);
    stack->setSpacing(20);
    stack->addWidget(makeHeader(content_));

    auto* pads = new QWidget(content_);
    auto* groups = new QVBoxLayout(pads);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(16);
    grid_ = new QWidget(pads);
    grid_->setMaximumWidth(420);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(8);
    for (int column = 0; column < 3; ++column) {
        gridLayout_->setColumnStretch(column, 1);
        gridLayout_->setColumnMinimumWidth(column, 10);
    }
    groups->addWidget(grid_);
    triggerGroup_ = tileRow(QStringLiteral("Trigger Inputs"), 560, triggerRow_, pads);
    groups->addWidget(triggerGroup_);
    footswitchGroup_ = tileRow(QStringLiteral("Footswitches"), 280, footswitchRow_, pads);
    groups->addWidget(footswitchGroup_);
    stack->addWidget(pads);

    inspectorDivider_ = divider(content_);
    stack->addWidget(inspectorDivider_);
    // The library's index may be negative when no pad is selected. The inspector is then created
    // for pad 0, and refreshSelection() hides it.
    const std::int64_t selected = std::max<std::int64_t>(library_.selectedPadIndex(), 0);
    inspector_ = new PadDetailView(library_, player_, kitSlot_, selected, content_);
    stack->addWidget(inspector_);
    stack->addWidget(divider(content_));
    effects_ = new KitEffectsView(library_, kitSlot_, content_);
    stack->addWidget(effects_);
    stack->addStretch(1);
    scroll_->setWidget(content_);

    // Subscribes only once the widgets exist, since the handler uses them; refreshKit() then does
    // the first fill.
    subscription_ = library_.subscribe([this](const Change& change) { libraryChanged(change); });
    refreshKit();
}

KitEditorView::~KitEditorView() {
    // Ended explicitly before the members and child widgets are destroyed, so no notice can reach
    // a view that is being torn down.
    subscription_.reset();
}

QWidget* KitEditorView::makeHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    name_ = plainField(QStringLiteral("Kit Name"), header);
    QFont nameFont = TypeScale::font(TextStyle::title2);
    nameFont.setBold(true);
    name_->setFont(nameFont);
    // textEdited reports typing but not setText(), so putting stored text back into the field does
    // not start another write.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        library_.setKitName(kitSlot_, text.toStdString());
        // The library keeps the first 8 characters; an edit past them changes nothing it
        // announces, so the field is set back to what is stored here.
        if (const Kit* current = kit())
            showText(*name_, current->name());
    });
    column->addWidget(name_);

    subtitle_ = plainField(QStringLiteral("Subtitle"), header);
    Palette::setSecondaryText(*subtitle_);
    connect(subtitle_, &QLineEdit::textEdited, this, [this](const QString& text) {
        library_.setKitSubName(kitSlot_, text.toStdString());
        // Looked up again after the write, so the field is compared with what the library kept of
        // the text.
        if (const Kit* current = kit())
            showText(*subtitle_, current->subName());
    });
    column->addWidget(subtitle_);

    auto* sliders = new QHBoxLayout;
    sliders->setSpacing(24);
    // The callbacks read kitSlot_ when they run, so the same two sliders serve every kit the view
    // is switched to.
    volume_ = new ThrottledSlider(QStringLiteral("Volume"), 0, 100, volumeText,
                                  [this](double value) { library_.setKitLevel(kitSlot_, value); },
                                  header);
    tempo_ = new ThrottledSlider(QStringLiteral("Tempo (BPM)"), 20, 300, tempoText,
                                 [this](double bpm) { library_.setKitTempo(kitSlot_, bpm); }, header);
    for (ThrottledSlider* slider : {volume_, tempo_}) {
        slider->setMinimumWidth(220);
        sliders->addWidget(slider);
    }
    sliders->addStretch(1);
    column->addLayout(sliders);
    return header;
}

void KitEditorView::setKitSlot(std::int64_t slot) {
    // Asking for the slot already shown leaves the pad selection, the focus and any drag alone.
    if (slot != kitSlot_)
        kitSlotChanged(slot);
}

// Null when the slot holds no kit. Callers fetch it afresh and do not store the pointer between
// events.
const Kit* KitEditorView::kit() const {
    return library_.findKit(kitSlot_);
}

// Null for a pad without a tile, such as index 15.
PadCell* KitEditorView::cell(std::int64_t padIndex) const {
    for (PadCell* tile : cells_)
        if (tile->padIndex() == padIndex)
            return tile;
    return nullptr;
}

bool KitEditorView::gridFocused() const {
    return scroll_->hasFocus();
}

// ---- operations ----

void KitEditorView::selectPad(std::int64_t index, bool preview) {
    // Ends text editing; the pad area itself keeps the focus so the arrow keys go on working.
    if (QWidget* focus = window()->focusWidget(); focus && focus != scroll_)
        focus->clearFocus();
    // Tiles and inspector are not touched here; they follow when the library announces the new
    // index and refreshSelection() runs.
    library_.setSelectedPadIndex(index);
    if (!preview)
        return;
    // The selection stands even if no sound can be played: a missing pad or a wave without a
    // location just ends the preview.
    const std::optional<Pad> pad = inspectedPad(library_, kitSlot_, index);
    if (!pad)
        return;
    if (auto url = previewLocation(library_, pad->wave()))
        player_.play(*url, pad->wave());
}

// The path of a single click, which selects silently; double clicks and arrow keys call
// selectPad() with the preview.
void KitEditorView::selectPadOnly(std::int64_t index) {
    selectPad(index, false);
}

void KitEditorView::moveSelection(int rowStep, int columnStep) {
    // At the edge of the grid the next pad is the current one, so pressing on plays its sound
    // again.
    if (auto next = movedSelection(library_.selectedPadIndex(), rowStep, columnStep))
        selectPad(*next, true);
}

void KitEditorView::appeared() {
    library_.setSelectedKitSlot(kitSlot_);
    const Kit* current = kit();
    const std::int64_t selected = library_.selectedPadIndex();
    // A kept selection survives the view being shown again, unlike a change of slot, which goes
    // back to pad 0. A missing kit counts as having no pads.
    const std::int64_t kept = appearedPadIndex(selected, current ? current->padCount() : 0);
    if (kept != selected)
        library_.setSelectedPadIndex(kept);
    scroll_->setFocus();
    library_.noteRecentKit(kitSlot_);
}

void KitEditorView::kitSlotChanged(std::int64_t slot) {
    // A drag that began on the old kit must not land on the new one.
    cancelSliderGestures(*this);
    // Has to change before the library calls below, because the notices they cause are handled
    // against kitSlot_.
    kitSlot_ = slot;
    refreshKit();
    library_.setSelectedKitSlot(slot);
    // The old index belonged to the other kit and might not exist in this one.
    library_.setSelectedPadIndex(0);
    scroll_->setFocus();
    library_.noteRecentKit(slot);
}

// ---- keeping up with the library ----

void KitEditorView::libraryChanged(const Change& change) {
    switch (change.field) {
    case Field::kits:
        // Changes to other kits are ignored, so editing them costs no refresh here.
        if (concernsKit(change, kitSlot_))
            refreshKit();
        return;
    case Field::waves:
        // Sound names: each tile repaints only when its own look changed.
        for (PadCell* tile : cells_)
            tile->refresh();
        return;
    case Field::selectedPadIndex:
        refreshSelection();
        return;
    default:
        return;
    }
}

void KitEditorView::refreshKit() {
    const Kit* current = kit();
    const QString text = title(current);
    title_->setText(text);
    setWindowTitle(text);
    // Without a kit the pads and controls are hidden and keep their last contents; only the title
    // changes, to "Kit".
    content_->setVisible(current != nullptr);
    if (!current)
        return;
    refreshHeader(*current);

    PadGroups groups = padGroups(current->padCount());
    // The flag is needed beside the comparison: a kit without pads has groups equal to an empty
    // groups_, yet the first build must still run to hide the trigger and footswitch sections.
    if (!cellsBuilt_ || groups != groups_) {
        buildCells(groups);
    } else {
        for (PadCell* tile : cells_) {
            // Kits with the same grouping share the tiles: index and label stay, only the slot is
            // replaced.
            if (tile->kitSlot() != kitSlot_)
                tile->setSlot(kitSlot_, tile->padIndex(), tile->label());
            else
                tile->refresh();
        }
    }
    if (effects_->kitSlot() != kitSlot_)
        effects_->setKitSlot(kitSlot_);
    // Comes after the tiles are settled, because newly built ones have not yet been told whether
    // they are selected.
    refreshSelection();
}

void KitEditorView::refreshHeader(const Kit& kit) {
    // An edit that returns as a change notice finds the field already showing the text, so the
    // cursor stays put.
    showText(*name_, kit.name());
    showText(*subtitle_, kit.subName());
    volume_->setValue(static_cast<double>(kit.level()));
    tempo_->setValue(kit.tempo());
}

void KitEditorView::buildCells(const PadGroups& groups) {
    for (PadCell* tile : cells_) {
        // deleteLater() leaves the old tiles alive until the event loop runs. Hidden, they take no
        // room in the layouts the new tiles join, and a tile whose own event led here is not
        // destroyed under it.
        tile->hide();
        tile->deleteLater();
    }
    cells_.clear();
    groups_ = groups;
    cellsBuilt_ = true;
    ++cellBuilds_;

    // Creates a tile, connects it and records it in cells_, the list that later refreshes walk;
    // the caller places it in a layout.
    auto add = [this](const PadSlot& slot, QWidget* parent) {
        auto* tile = new PadCell(library_, player_, kitSlot_, slot.index, slot.label, parent);
        connect(tile, &PadCell::clicked, this, [this](std::int64_t index) { selectPadOnly(index); });
        connect(tile, &PadCell::doubleClicked, this,
                [this](std::int64_t index) { selectPad(index, true); });
        cells_.push_back(tile);
        return tile;
    };
    // Row by row, three to a row: entry 5 goes to row 1, column 2, the same arithmetic
    // movedSelection() uses.
    for (std::size_t i = 0; i < groups.grid.size(); ++i)
        gridLayout_->addWidget(add(groups.grid[i], grid_), static_cast<int>(i / 3),
                               static_cast<int>(i % 3));
    for (const PadSlot& slot : groups.triggers)
        triggerRow_->addWidget(add(slot, triggerRow_->parentWidget()));
    for (const PadSlot& slot : groups.footswitches)
        footswitchRow_->addWidget(add(slot, footswitchRow_->parentWidget()));
    // Hides the caption together with its empty row.
    triggerGroup_->setVisible(!groups.triggers.empty());
    footswitchGroup_->setVisible(!groups.footswitches.empty());
}

void KitEditorView::refreshSelection() {
    const std::int64_t selected = library_.selectedPadIndex();
    for (PadCell* tile : cells_)
        tile->setSelected(tile->padIndex() == selected);
    const Kit* current = kit();
    // False for a missing kit, a negative index or one past the last pad; the inspector then keeps
    // its previous pad but is hidden.
    const bool shown = current && selected >= 0 && selected < current->padCount();
    if (shown && (inspector_->kitSlot() != kitSlot_ || inspector_->padIndex() != selected)) {
        // Stops drags before the inspector changes pad, as their commit would land on the new one.
        // Sliders in the header belong to the kit and go on undisturbed.
        cancelSliderGestures(*inspector_);
        inspector_->setPad(kitSlot_, selected);
    }
    inspectorDivider_->setVisible(shown);
    inspector_->setVisible(shown);
}

// ---- events ----

void KitEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored. They must not reset the focus or note the kit as recent again.
    if (!event->spontaneous())
        appeared();
}

bool KitEditorView::eventFilter(QObject* watched, QEvent* event) {
    // Acts only while the scroll area itself has the focus, so arrow keys in a text field or
    // slider keep their usual meaning there.
    if (watched != scroll_ || event->type() != QEvent::KeyPress || !scroll_->hasFocus())
        return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
        moveSelection(-1, 0);
        // True consumes the key, so the area does not scroll as well; keys not listed here, such
        // as Page Down, still reach it.
        return true;
    case Qt::Key_Down:
        moveSelection(1, 0);
        return true;
    case Qt::Key_Left:
        moveSelection(0, -1);
        return true;
    case Qt::Key_Right:
        moveSelection(0, 1);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace padwright
