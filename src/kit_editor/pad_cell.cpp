/*
 * Draws one pad as a tile and turns clicks, drops and menu choices into signals or library
 * operations. What is shown goes through one path: refresh reads the pad and its wave from the
 * library, derives a look from them, and updates labels and painting only if that look differs
 * from the last. Operations write to the library by kit slot and pad index and do not refresh the
 * tile themselves. The static functions hold the texts, colours and menu contents and need no
 * tile.
 */
#include "kit_editor/pad_cell.h"

#include "app/palette.h"
#include "app/sample_player.h"
#include "app/type_scale.h"
#include "kit_editor/pad_detail_view.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace padwright {

namespace {

QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QColor gray(double opacity) {
    return withOpacity(QColor::fromRgbF(0.5f, 0.5f, 0.5f), opacity);
}

// The fills of tiles with a sound, by pad index mod 5.
QColor soundFill(std::int64_t padIndex) {
    // The remainder of a negative number is negative in C++, so 5 is added and the remainder taken
    // again: 7 gives 2, purple, and -1 gives 4, red.
    switch (((padIndex % 5) + 5) % 5) {
    case 0:
        return withOpacity(Palette::orange(), 0.1);
    case 1:
        return withOpacity(Palette::blue(), 0.1);
    case 2:
        return withOpacity(Palette::purple(), 0.1);
    case 3:
        return withOpacity(Palette::green(), 0.1);
    default:
        return withOpacity(Palette::red(), 0.08);
    }
}

const QString emDash = QStringLiteral("\u2014");

} // namespace

// ---- plain functions ----

PadCell::Look PadCell::look(const QString& label, std::int64_t padIndex, const Pad* pad,
                            const Wave* wave, bool isSelected) {
    Look look;
    look.label = label;
    // Name and detail are decided separately: a pad whose sound number finds no wave shows the
    // dash but still its number and note.
    look.soundName = wave ? QString::fromStdString(wave->name()) : emDash;
    if (pad)
        look.detail = detailLine(pad->wave(), pad->noteNumber());
    // Selection replaces the fill that tells whether there is a sound, so a selected tile looks
    // the same with or without one, apart from its texts.
    if (isSelected) {
        look.fill = withOpacity(Palette::red(), 0.2);
        look.stroke = Palette::red();
        look.strokeWidth = 2.5;
    } else {
        look.fill = wave ? soundFill(padIndex) : withOpacity(Qt::black, 0.05);
        look.stroke = gray(0.3);
        look.strokeWidth = 1;
    }
    return look;
}

QString PadCell::detailLine(std::int64_t soundNumber, std::int64_t noteNumber) {
    return QStringLiteral("[%1] %2")
        .arg(soundNumber)
        .arg(QString::fromStdString(Pad::noteName(noteNumber)));
}

// Play, copy and remove need an existing wave, paste needs a copied one. With neither, the list is
// a divider, exchange and reset; QMenu by default hides a separator at the top.
std::vector<PadCell::MenuItem> PadCell::menuItems(bool sampleExists, bool soundCopied) {
    using Kind = MenuItem::Kind;
    std::vector<MenuItem> items;
    if (sampleExists) {
        items.push_back({Kind::copySound, QStringLiteral("Copy Sound"),
                         QStringLiteral("Copy this sound to paste onto other pads")});
        items.push_back({Kind::play, QStringLiteral("Play"), QStringLiteral("Preview the sound")});
        items.push_back({Kind::divider, {}, {}});
        items.push_back({Kind::removeSound, QStringLiteral("Remove Sound from Pad"),
                         QStringLiteral("Delete the sound from this pad"), true});
    }
    if (soundCopied)
        items.push_back({Kind::pasteSound, QStringLiteral("Paste Sound"),
                         QStringLiteral("Paste the copied sound here")});
    items.push_back({Kind::divider, {}, {}});
    items.push_back({Kind::exchange, QStringLiteral("Exchange With"),
                     QStringLiteral("Swap all settings (including the sound) with another pad")});
    items.push_back({Kind::reset, QStringLiteral("Reset Pad"),
                     QStringLiteral("Removes the sound and resets all settings to default"), true});
    return items;
}

std::optional<std::int64_t> PadCell::parseSampleNumber(const QString& text) {
    // The string view points into this array, so the array has to be a named local that outlives
    // the parsing.
    const QByteArray bytes = text.toUtf8();
    return SpdNode::parseInteger(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Indexes count from 0 and names from 1 in each group: 0 to 8 give Pad 1 to Pad 9, 9 to 12 give
// Trig 1 to Trig 4, and 13 gives FS 1.
QString PadCell::slotName(std::int64_t index) {
    if (index < 9)
        return QStringLiteral("Pad %1").arg(index + 1);
    if (index <= 12)
        return QStringLiteral("Trig %1").arg(index - 8);
    return QStringLiteral("FS %1").arg(index - 12);
}

// Leaving out the pad itself does not renumber the others: for 3 pads and pad index 1 the targets
// are 0, "Pad 1", and 2, "Pad 3".
std::vector<std::pair<std::int64_t, QString>>
PadCell::exchangeTargets(std::optional<std::int64_t> padCount, std::int64_t padIndex) {
    const std::int64_t count = padCount.value_or(15);
    std::vector<std::pair<std::int64_t, QString>> targets;
    for (std::int64_t i = 0; i < count; ++i)
        if (i != padIndex)
            targets.emplace_back(i, slotName(i));
    return targets;
}

QString PadCell::resetTitle(const QString& label) {
    return QStringLiteral("Reset ") + label + QLatin1Char('?');
}

QString PadCell::resetMessage() {
    return QStringLiteral(
        "This removes the sound and resets volume, pan, mute group, and other settings to default.");
}

// ---- the tile ----

PadCell::PadCell(RolandLibrary& library, SamplePlayer& player, std::int64_t kitSlot,
                 std::int64_t padIndex, QString label, QWidget* parent)
    : QWidget(parent), library_(library), player_(player), kitSlot_(kitSlot), padIndex_(padIndex),
      label_(std::move(label)), labelText_(new QLabel(this)), nameText_(new QLabel(this)),
      detailText_(new QLabel(this)) {
    // Without this Qt delivers no drag or drop events to the tile.
    setAcceptDrops(true);
    setMinimumHeight(64);
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(6, 6, 6, 6);
    stack->setSpacing(4);
    for (QLabel* text : {labelText_, nameText_, detailText_}) {
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // Mouse events pass through the texts, so a press on a label is handled by the tile like
        // one beside it.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(text);
    }
    labelText_->setFont(TypeScale::font(TextStyle::caption2));
    Palette::setSecondaryText(*labelText_);
    QFont nameFont = TypeScale::sized(12);
    nameFont.setWeight(QFont::Medium);
    nameText_->setFont(nameFont);
    nameText_->setWordWrap(true);
    // At most two lines of the name.
    nameText_->setMaximumHeight(QFontMetrics(nameFont).lineSpacing() * 2);
    detailText_->setFont(TypeScale::sized(9));
    Palette::setSecondaryText(*detailText_);
    refresh();
}

void PadCell::setSlot(std::int64_t kitSlot, std::int64_t padIndex, QString label) {
    kitSlot_ = kitSlot;
    padIndex_ = padIndex;
    label_ = std::move(label);
    // An open reset question names the pad shown before, so it is dismissed without resetting
    // anything.
    if (confirmation_)
        confirmation_->reject();
    refresh();
}

void PadCell::setSelected(bool selected) {
    if (selected == isSelected_)
        return;
    isSelected_ = selected;
    refresh();
}

std::optional<Pad> PadCell::pad() const {
    return inspectedPad(library_, kitSlot_, padIndex_);
}

// A negative sound number means no sound and is not looked up. The result is null then, and also
// when the library has no wave with the number.
const Wave* PadCell::sample(const Pad& pad) const {
    const std::int64_t number = pad.wave();
    return number >= 0 ? library_.findWave(number) : nullptr;
}

bool PadCell::refresh() {
    const std::optional<Pad> current = pad();
    const Wave* wave = current ? sample(*current) : nullptr;
    Look next = look(label_, padIndex_, current ? &*current : nullptr, wave, isSelected_);
    // The count lets the first refresh through even if the new look equals a default one, so the
    // texts and accessible names are set at least once.
    if (next == look_ && lookChanges_ > 0)
        return false;
    look_ = std::move(next);
    ++lookChanges_;
    labelText_->setText(look_.label);
    nameText_->setText(look_.soundName);
    detailText_->setVisible(look_.detail.has_value());
    detailText_->setText(look_.detail.value_or(QString()));
    // A one-character label says too little when read aloud: "3" on pad index 2 becomes "Pad 3",
    // while a longer label such as "Trig 1" is used as it is.
    const QString name = label_.size() == 1 ? slotName(padIndex_) : label_;
    setAccessibleName(name);
    setAccessibleDescription(look_.detail ? look_.soundName + QLatin1Char(' ') + *look_.detail
                                          : look_.soundName);
    update();
    return true;
}

std::vector<std::pair<std::int64_t, QString>> PadCell::exchangeTargets() const {
    const Kit* kit = library_.findKit(kitSlot_);
    return exchangeTargets(kit ? std::optional(kit->padCount()) : std::nullopt, padIndex_);
}

// Only the first text counts. It is parsed before anything is written, so a text that is not a
// number leaves the library unchanged.
bool PadCell::handleDrop(const QStringList& texts) {
    if (texts.isEmpty())
        return false;
    const std::optional<std::int64_t> number = parseSampleNumber(texts.front());
    if (!number)
        return false;
    library_.setPadWave(kitSlot_, padIndex_, *number);
    return true;
}

void PadCell::exchange(std::int64_t other) {
    if (other != padIndex_)
        library_.swapPads(kitSlot_, padIndex_, other);
}

// The entries reflect the pad and the copied sound at this moment. Actions keep only their kind or
// target index, and the pad is looked up again when one is triggered.
QMenu* PadCell::makeContextMenu(QWidget* parent) {
    const std::optional<Pad> current = pad();
    const Wave* wave = current ? sample(*current) : nullptr;
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    menu->setAccessibleName(QStringLiteral("Pad actions"));
    for (const MenuItem& item : menuItems(wave != nullptr, library_.copiedWaveIndex().has_value())) {
        if (item.kind == MenuItem::Kind::divider) {
            menu->addSeparator();
            continue;
        }
        // Exchange becomes a submenu with one action per target slot, each calling exchange
        // directly, so runMenuItem has nothing to do for this kind.
        if (item.kind == MenuItem::Kind::exchange) {
            QMenu* targets = menu->addMenu(item.title);
            targets->setToolTipsVisible(true);
            targets->menuAction()->setToolTip(item.helpText);
            for (const auto& [index, name] : exchangeTargets()) {
                QAction* action = targets->addAction(name);
                connect(action, &QAction::triggered, this, [this, index] { exchange(index); });
            }
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setToolTip(item.helpText);
        if (item.destructive)
            action->setProperty("destructive", true);
        connect(action, &QAction::triggered, this, [this, kind = item.kind] { runMenuItem(kind); });
    }
    return menu;
}

// Pad and wave are read afresh, since the library may have changed while the menu was open; copy
// and play do nothing when the wave is gone.
void PadCell::runMenuItem(MenuItem::Kind kind) {
    const std::optional<Pad> current = pad();
    const Wave* wave = current ? sample(*current) : nullptr;
    switch (kind) {
    case MenuItem::Kind::copySound:
        if (wave)
            library_.setCopiedWaveIndex(wave->globalIndex());
        break;
    case MenuItem::Kind::play:
        if (wave) {
            // A wave without an audio URL is passed over silently.
            if (auto url = library_.audioURL(*wave))
                player_.play(*url, wave->globalIndex());
        }
        break;
    case MenuItem::Kind::removeSound:
        library_.clearPadWave(kitSlot_, padIndex_);
        break;
    case MenuItem::Kind::pasteSound:
        if (auto copied = library_.copiedWaveIndex())
            library_.setPadWave(kitSlot_, padIndex_, *copied);
        break;
    case MenuItem::Kind::reset:
        confirmReset();
        break;
    case MenuItem::Kind::exchange:
    case MenuItem::Kind::divider:
        break;
    }
}

// One question at a time: a second request while the box exists is dropped. The box opens without
// blocking, so this returns before the user answers, and the reset happens in the button's
// handler.
void PadCell::confirmReset() {
    if (confirmation_)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, resetTitle(label_), resetTitle(label_),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("resetPadConfirmation"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(resetMessage());
    // The question is the heading; the box is wide enough for the message to read in two lines
    // (it would otherwise take the width of the short question).
    if (auto* question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = question->font();
        bold.setBold(true);
        question->setFont(bold);
    }
    // QMessageBox arranges itself in a grid. A spacer 380 wide and 0 high in a new row across all
    // columns forces the minimum width; with any other layout the box keeps its own width.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(380, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // Closing deletes the box, which sets the guarded pointer confirmation_ to null and so allows
    // the next question.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* reset = box->addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Enter and Escape, so a reset takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The slot as it is when the question is asked: the tile may show another pad by the answer.
    const std::int64_t slot = kitSlot_;
    const std::int64_t index = padIndex_;
    // The tile is the connection's context, so the handler cannot run after the tile is destroyed.
    connect(reset, &QPushButton::clicked, this, [this, slot, index] { library_.resetPad(slot, index); });
    confirmation_ = box;
    box->open();
}

void PadCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the shape is moved in by half the width: 1.25 on each
    // side for the selected 2.5. Otherwise the outer half would be cut off at the tile's edge.
    const double inset = look_.strokeWidth / 2;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(shape, 8, 8);
    painter.fillPath(path, look_.fill);
    QPen pen(look_.stroke, look_.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
}

// The base handler ignores the event, so it also travels on to the parent widget after the signal.
void PadCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit clicked(padIndex_);
    QWidget::mousePressEvent(event);
}

// Qt sends the first press as a normal one and the second as this event, so a double click emits
// clicked once, then doubleClicked. The base handler calls mousePressEvent, which for the left
// button would emit clicked again; hence it runs only for other buttons.
void PadCell::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(padIndex_);
    else
        QWidget::mouseDoubleClickEvent(event);
}

// The popup returns at once, so the menu must outlive this call; it is deleted when it closes.
void PadCell::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// While dragging, any text is accepted; whether it is a number is decided at the drop.
void PadCell::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void PadCell::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void PadCell::dropEvent(QDropEvent* event) {
    // Ignoring the event tells the drag's source that the drop was not taken.
    if (!event->mimeData()->hasText() || !handleDrop({event->mimeData()->text()})) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

} // namespace padwright
