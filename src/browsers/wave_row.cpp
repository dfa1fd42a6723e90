/*
 * Shows one sample as a line of controls with a loop panel below it, and can paint the same line
 * without any widgets. waveRowLook turns the sample and the state of library and player into texts
 * and flags, which both the widgets and paint use; partsAt supplies the rectangles and fonts for
 * painting, so the two forms match. The controls write to the library under the number in wave_
 * and leave wave_ itself alone, which only setWave replaces. setWave therefore has to come before
 * any action, and whatever belongs to the previous sample must be finished before it stores the
 * next.
 */
#include "browsers/wave_row.h"

#include "app/icons.h"
#include "app/palette.h"
#include "app/sample_player.h"
#include "app/type_scale.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace padwright {

namespace {

constexpr int kIconSize = 16;
// Tempos are whole tenths, so these bounds read 20.0 and 400.0 in the field.
constexpr int kTempoMinimum = 200;
constexpr int kTempoMaximum = 4000;
constexpr int kBeatMaximum = 16;

QToolButton* iconButton(QWidget* parent, const QString& accessibleName) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setAccessibleName(accessibleName);
    // A click leaves the keyboard focus where it was, for example in a field being edited.
    button->setFocusPolicy(Qt::NoFocus);
    // 22 pixels a side whatever icon is set later, so changing an icon never moves the
    // neighbouring parts.
    button->setFixedSize(kIconSize + 6, kIconSize + 6);
    return button;
}

// The icons rows show, made once each: rows are lent to samples again on every scroll.
const QIcon& cachedIcon(std::string_view name, const QColor& colour, bool tint) {
    static QHash<QString, QIcon> icons;
    // The colour with its alpha is part of the key, so a changed palette gets an entry of its own
    // instead of an icon in the old colour. Untinted icons are kept under the name alone.
    const QString key = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) +
                        (tint ? colour.name(QColor::HexArgb) : QString());
    auto found = icons.find(key);
    if (found == icons.end()) {
        const QIcon source = Icons::systemImage(name);
        // Drawn once at the sizes rows use, so painting a row never renders a picture again.
        QIcon icon;
        // 16 and 32 pixels: the larger picture is there for screens with more than one pixel per
        // unit.
        for (int size : {kIconSize, kIconSize * 2})
            icon.addPixmap(tint ? Icons::tinted(source, size, colour) : source.pixmap(size, size));
        found = icons.insert(key, icon);
    }
    // The reference leads into the hash and should be used at once, since a later lookup may
    // insert an entry and move the others.
    return *found;
}

// Line drawings and silhouettes take a tint; filled pictures are shown as they are.
const QIcon& tintedIcon(std::string_view name, const QColor& colour) {
    return cachedIcon(name, colour, true);
}

const QIcon& plainIcon(std::string_view name) {
    return cachedIcon(name, QColor(), false);
}

// A filled circle in the colour with a plus cut out of it.
const QIcon& assignIcon(const QColor& colour) {
    static QHash<QRgb, QIcon> icons;
    // Keyed with alpha, so the dimmed circle and an opaque one of the same colour stay apart.
    auto found = icons.find(colour.rgba());
    if (found != icons.end())
        return *found;
    QPixmap pixmap(kIconSize * 2, kIconSize * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = pixmap.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // One pixel of room on each side keeps the smoothed edge from being cut off.
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    // Clear mode erases what the pen covers, so the pen's black never shows and the background
    // appears through the plus.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, size / 9.0, Qt::SolidLine, Qt::RoundCap));
    // At 32 pixels the arms run from 8.96 to 23.04, with a stroke about 3.6 wide.
    const double m = size * 0.28;
    painter.drawLine(QPointF(size / 2, m), QPointF(size / 2, size - m));
    painter.drawLine(QPointF(m, size / 2), QPointF(size - m, size / 2));
    // Painting has to be finished before the icon shares the pixmap.
    painter.end();
    return *icons.insert(colour.rgba(), QIcon(pixmap));
}

const QIcon& playIcon(bool playing) {
    return plainIcon(playing ? "stop.fill" : "play.fill");
}

const QIcon& loopIcon(bool open, const QPalette& palette) {
    return tintedIcon("waveform", open ? Palette::purple() : Palette::secondaryText(palette));
}

// Red while a kit is selected, else the secondary text colour, dimmed.
const QIcon& assignIconFor(bool kitSelected, const QPalette& palette) {
    if (kitSelected)
        return assignIcon(Palette::red());
    QColor dimmed = Palette::secondaryText(palette);
    dimmed.setAlphaF(0.4F);
    return assignIcon(dimmed);
}

const QPixmap& pendingPixmap() {
    // Made on first use, because a pixmap cannot be created before the application object exists.
    static const QPixmap pixmap =
        tintedIcon("arrow.up.circle", Palette::orange()).pixmap(kIconSize, kIconSize);
    return pixmap;
}

// Shared by the number label and paint, so the digits keep their look when a painted row gets a
// widget.
const QFont& numberFont() {
    static const QFont font = TypeScale::monospaced(TextStyle::caption2);
    return font;
}

// A caption above its control, as the loop panel shows them.
QWidget* labelled(const QString& caption, QWidget* control, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(caption, block);
    label->setFont(TypeScale::font(TextStyle::caption));
    Palette::setSecondaryText(*label);
    layout->addWidget(label);
    // The layout makes the block the control's parent, so the control is shown, hidden and
    // destroyed with it.
    layout->addWidget(control);
    return block;
}

} // namespace

void setStepperName(QAbstractSpinBox& stepper, const QString& name) {
    stepper.setAccessibleName(name);
    // The line edit inside the stepper is a widget of its own for assistive tools and would
    // otherwise stay without a name.
    if (auto* field = stepper.findChild<QLineEdit*>())
        field->setAccessibleName(name);
}

// The name is passed separately from the sample, so a caller that already holds it decoded can
// hand that in.
WaveRowLook waveRowLook(const Wave& wave, std::string_view name, bool loopSettingsOpen, bool playing,
                        bool kitSelected, const std::optional<TagList>& tagList) {
    WaveRowLook look;
    look.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const std::int64_t tag = wave.tag();
    // The number is the fallback: it stays when there is no tag list, when the tag lies outside it
    // and when its name is empty. Tag 7 then reads "Tag 7".
    look.tagLabel = QStringLiteral("Tag %1").arg(tag);
    // A tag the list does not offer is named by its number and checked in no menu entry.
    if (tagList && tag >= 0 && tag < tagList->count()) {
        const std::string name = tagList->name(tag);
        if (!name.empty())
            look.tagLabel = QString::fromStdString(name);
    }
    look.tagText = look.tagLabel + QStringLiteral("  \u25BE");
    look.number = WaveRow::numberText(wave.globalIndex());
    look.playing = playing;
    look.pending = wave.isPending;
    // Samples in banks below 2 get no delete button.
    look.deletable = wave.bank >= 2;
    look.hasLoopSettings = wave.hasMeasure();
    // A request to open the panel has no effect on a sample without loop settings.
    look.loopSettingsOpen = loopSettingsOpen && look.hasLoopSettings;
    look.kitSelected = kitSelected;
    return look;
}

// Without a tag list the result is empty, and so is the menu built from it. Each option carries
// the tag's own index, which is what gets stored, not its place in the menu.
std::vector<TagOption> tagOptions(const std::optional<TagList>& tagList) {
    std::vector<TagOption> options;
    if (!tagList)
        return options;
    for (const Tag& tag : tagList->tags()) {
        QString name = QString::fromStdString(tag.name());
        if (name.isEmpty())
            name = QStringLiteral("Tag %1").arg(tag.index);
        options.push_back({name, tag.index});
    }
    return options;
}

void WaveNameLabel::setName(const QString& name) {
    name_ = name;
    setAccessibleDescription(name);
    // Only a repaint is asked for, not a new layout: the label fills the room the row gives it,
    // however long the name is.
    update();
}

QSize WaveNameLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(name_), fontMetrics().height()};
}

// Does not depend on the name, so a long one is shortened instead of widening the row.
QSize WaveNameLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("Wwww")), fontMetrics().height()};
}

void WaveNameLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Shortened anew at each painting, so the text follows the label's width without being stored.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(name_, Qt::ElideRight, width()));
}

void WaveNameLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Accepted, so the double-click does not travel on to the widgets behind the label.
    event->accept();
    emit doubleClicked();
}

// The box counts in tenths and shows them with one decimal: 1205 appears as "120.5", and a step of
// 10 changes the shown number by 1.0.
TempoSpinBox::TempoSpinBox(QWidget* parent) : QSpinBox(parent) {
    setRange(kTempoMinimum, kTempoMaximum);
    setSingleStep(10);
}

QString TempoSpinBox::textFromValue(int value) const {
    return WaveRow::tempoText(value);
}

// Reverses tempoText: "120.5" gives 1205, and "98.76" is rounded to 988. Text that is no number
// keeps the present value.
int TempoSpinBox::valueFromText(const QString& text) const {
    bool ok = false;
    const double bpm = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? static_cast<int>(std::lround(bpm * 10.0)) : value();
}

QValidator::State TempoSpinBox::validate(QString& input, int&) const {
    const QString text = input.trimmed();
    // Text that can still become a number has to be let through, or the field could not be cleared
    // and typed anew.
    if (text.isEmpty() || text == QStringLiteral("."))
        return QValidator::Intermediate;
    bool ok = false;
    const double bpm = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return QValidator::Invalid;
    const long tenths = std::lround(bpm * 10.0);
    // A number out of range is unfinished rather than wrong: "1" is only 10 tenths, but refusing
    // it would make "120" impossible to type.
    return tenths >= minimum() && tenths <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

WaveRow::WaveRow(RolandLibrary& library, SamplePlayer& player, QWidget* parent)
    : QWidget(parent), library_(library), player_(player) {
    setAccessibleName(QStringLiteral("Sample"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The main line is a layout of the row itself: one widget fewer per row to paint.
    QWidget* line = this;
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(2);
    outer->addLayout(layout);

    play_ = iconButton(line, QStringLiteral("Play"));
    connect(play_, &QToolButton::clicked, this, &WaveRow::togglePreview);
    layout->addWidget(play_);

    lineLayout_ = layout;
    nameLabel_ = new WaveNameLabel(line);
    nameLabel_->setToolTip(nameHelpText());
    nameLabel_->setAccessibleName(QStringLiteral("Name"));
    nameLabel_->setMinimumWidth(40);
    connect(nameLabel_, &WaveNameLabel::doubleClicked, this, &WaveRow::beginRename);
    // With the stretch below, the name takes all the width the other parts leave.
    nameLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(nameLabel_, 1);

    // A button that opens the tag menu: lighter than a combo box in every visible row.
    tagPicker_ = new QToolButton(line);
    // Fixed in width, and in height below, so that tags of different lengths neither move the
    // parts after them nor cause a new layout.
    tagPicker_->setFixedWidth(120);
    tagPicker_->setAccessibleName(QStringLiteral("Tag"));
    tagPicker_->setFocusPolicy(Qt::NoFocus);
    tagPicker_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tagPicker_->setAutoRaise(true);
    tagPicker_->setFixedHeight(tagPicker_->sizeHint().height());
    connect(tagPicker_, &QToolButton::clicked, this, [this] {
        // Built at each click, so it shows the tags and the sample's tag as they are then. exec
        // runs an event loop of its own, during which the row may be given another sample;
        // openMenu_ lets setWave close the menu in that case.
        std::unique_ptr<QMenu> menu = tagMenu();
        openMenu_ = menu.get();
        menu->exec(tagPicker_->mapToGlobal(QPoint(0, tagPicker_->height())));
    });
    layout->addWidget(tagPicker_);

    number_ = new QLabel(line);
    // Wide enough for the largest number; a fixed size spares the row a new layout per sample.
    static const QSize numberSize(QFontMetrics(numberFont()).horizontalAdvance(QStringLiteral("[9999]")) + 2,
                                  QFontMetrics(numberFont()).height());
    number_->setFont(numberFont());
    number_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    number_->setFixedSize(numberSize);
    number_->setAccessibleName(QStringLiteral("Number"));
    Palette::setSecondaryText(*number_);
    layout->addWidget(number_);

    pending_ = new QLabel(line);
    pending_->setPixmap(pendingPixmap());
    pending_->setToolTip(pendingHelpText());
    pending_->setAccessibleName(pendingHelpText());
    layout->addWidget(pending_);
    // The optional parts keep their room, so the parts of all rows line up.
    for (QWidget* optional : std::initializer_list<QWidget*>{pending_}) {
        QSizePolicy policy = optional->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        optional->setSizePolicy(policy);
    }

    assign_ = iconButton(line, QStringLiteral("Add to Selected Pad"));
    connect(assign_, &QToolButton::clicked, this, &WaveRow::addToSelectedPad);
    layout->addWidget(assign_);

    delete_ = iconButton(line, QStringLiteral("Delete Sound"));
    // This icon stays the same for every sample. Those of the play, assign and loop buttons follow
    // the state and are set in showValues and showContext.
    delete_->setIcon(plainIcon("trash"));
    connect(delete_, &QToolButton::clicked, this, &WaveRow::requestDelete);
    layout->addWidget(delete_);

    loop_ = iconButton(line, QStringLiteral("Loop Settings"));
    loop_->setToolTip(loopHelpText());
    // paint draws this icon at the same smaller size; change both together.
    loop_->setIconSize(QSize(kIconSize - 2, kIconSize - 2));
    connect(loop_, &QToolButton::clicked, this, &WaveRow::toggleLoopSettings);
    layout->addWidget(loop_);
    for (QWidget* optional : std::initializer_list<QWidget*>{delete_, loop_}) {
        QSizePolicy policy = optional->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        optional->setSizePolicy(policy);
    }

    // The actions belong to the row and outlive the menus that show them, so showContext can
    // enable them and change their help at any time.
    addAction_ = new QAction(QStringLiteral("Add to Selected Pad"), this);
    connect(addAction_, &QAction::triggered, this, &WaveRow::addToSelectedPad);
    copyAction_ = new QAction(QStringLiteral("Copy Sound"), this);
    copyAction_->setToolTip(copySoundHelpText());
    connect(copyAction_, &QAction::triggered, this, &WaveRow::copySound);
    duplicateAction_ = new QAction(QStringLiteral("Duplicate Sound"), this);
    duplicateAction_->setToolTip(duplicateSoundHelpText());
    connect(duplicateAction_, &QAction::triggered, this, &WaveRow::duplicateSound);

    // Starting or stopping a sample can concern two rows, the old one and the new one; each
    // compares its own number with the playing one.
    connect(&player_, &SamplePlayer::playingIndexChanged, this, &WaveRow::refreshContext);
}

// ---- texts ----

QString WaveRow::assignHelpText(std::optional<std::int64_t> selectedKitSlot,
                                std::int64_t selectedPadIndex, std::span<const Kit> kits) {
    if (!selectedKitSlot)
        return QStringLiteral("Select a kit and a pad first");
    // Stands in when none of the kits has the slot: slot 4 reads "Kit 5".
    QString kitLabel = QStringLiteral("Kit %1").arg(*selectedKitSlot + 1);
    for (const Kit& kit : kits) {
        if (kit.slot == *selectedKitSlot) {
            kitLabel = QString::fromStdString(kit.name());
            break;
        }
    }
    // The kit's name is filled in last, so a "%1" inside it is shown and not taken for a place to
    // fill.
    return QStringLiteral("Assign to pad %1 in %2").arg(selectedPadIndex + 1).arg(kitLabel);
}

QString WaveRow::dragPayload(std::int64_t globalIndex) {
    return QString::number(globalIndex);
}

// 1205 becomes "120.5"; TempoSpinBox reads the same form back.
QString WaveRow::tempoText(std::int64_t tempo) {
    return QString::asprintf("%.1f", static_cast<double>(tempo) / 10.0);
}

QString WaveRow::numberText(std::int64_t globalIndex) {
    return QStringLiteral("[%1]").arg(globalIndex);
}

QString WaveRow::integerText(std::int64_t value, const QLocale& locale) {
    return locale.toString(static_cast<qlonglong>(value));
}

// Reads what integerText writes, provided both use the same locale, since that decides the group
// separators. Empty text, fractions and letters give no value; zero and negative numbers are
// accepted.
std::optional<std::int64_t> WaveRow::parseInteger(const QString& text, const QLocale& locale) {
    bool ok = false;
    const qlonglong value = locale.toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

QString WaveRow::nameHelpText() {
    return QStringLiteral("Double-click to rename. Drag to assign to a pad.");
}

QString WaveRow::loopHelpText() {
    return QStringLiteral("Show/hide loop and tempo sync settings");
}

QString WaveRow::pendingHelpText() {
    return QStringLiteral("Not saved to the card yet");
}

QString WaveRow::copySoundHelpText() {
    // The key is written as the platform writes it.
    return QStringLiteral("Copy to paste onto another pad later (%1)")
        .arg(QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText));
}

QString WaveRow::duplicateSoundHelpText() {
    return QStringLiteral("Make a copy of this sound with a new name");
}

// ---- showing a sample ----

void WaveRow::setWave(const Wave& wave, bool showLoopSettings) {
    const bool sameSample = hasWave_ && wave_.globalIndex() == wave.globalIndex();
    // The wish for an open panel is reduced by hasMeasure here as it is when stored. Compared as
    // given, it would never match for a sample without loop settings, and such a row would be
    // refreshed on every call.
    if (sameSample && wave_ == wave && showLoopSettings_ == (showLoopSettings && wave.hasMeasure()))
        return;
    if (!sameSample && hasWave_) {
        // A menu and a field left open belong to the sample shown so far: the menu closes, and
        // the field stores what was typed into it, before the row shows another sample.
        if (openMenu_)
            openMenu_->close();
        // Losing the focus makes a start or end field finish editing, which runs
        // commitIntegerField right here.
        if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus))
            focus->clearFocus();
    }
    // Not to be moved up: until this line wave_ holds the old number, so the value committed above
    // reaches the sample it was typed for.
    wave_ = wave;
    hasWave_ = true;
    // Only Return stores a name, so a rename still open ends without one. When the same sample
    // merely changed, the field stays open with its text.
    if (!sameSample && isEditingName_) {
        isEditingName_ = false;
        showNameField(false);
    }
    showLoopSettings_ = showLoopSettings && wave_.hasMeasure();
    showValues();
}

WaveRowLook WaveRow::look() const {
    return waveRowLook(wave_, wave_.name(), showLoopSettings_, player_.playingIndex() == wave_.globalIndex(),
                       library_.selectedKitSlot().has_value(), library_.tagList());
}

void WaveRow::showValues() {
    const WaveRowLook shown = look();
    if (nameLabel_->name() != shown.name)
        nameLabel_->setName(shown.name);
    if (number_->text() != shown.number)
        number_->setText(shown.number);
    pending_->setVisible(shown.pending);
    delete_->setVisible(shown.deletable);
    loop_->setVisible(shown.hasLoopSettings);
    if (shownLoopOpen_ != showLoopSettings_) {
        shownLoopOpen_ = showLoopSettings_;
        loop_->setIcon(loopIcon(showLoopSettings_, palette()));
    }
    // Built the first time a sample's panel is opened in this row and then kept for later samples,
    // so rows that never open one do not pay for its fields.
    if (showLoopSettings_ && loopPanel_ == nullptr)
        makeLoopPanel();
    if (loopPanel_ != nullptr) {
        loopPanel_->setVisible(showLoopSettings_);
        if (showLoopSettings_)
            showLoopValues();
    }
    showContext(shown);
}

void WaveRow::refreshContext() {
    // Before the first setWave there is no sample to describe, though the player's signal already
    // arrives.
    if (hasWave_)
        showContext(look());
}

void WaveRow::showContext(const WaveRowLook& shown) {
    // Only what differs is set: rows are lent to other samples.
    if (shownPlaying_ != shown.playing) {
        shownPlaying_ = shown.playing;
        play_->setIcon(playIcon(shown.playing));
        play_->setAccessibleName(shown.playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
        play_->setToolTip(shown.playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
    }

    // Worked out on every call, because the pad or the kit's name can change while a kit stays
    // selected.
    const QString help = assignHelpText(library_.selectedKitSlot(), library_.selectedPadIndex(), library_.kits());
    if (shownKitSelected_ != shown.kitSelected) {
        shownKitSelected_ = shown.kitSelected;
        assign_->setEnabled(shown.kitSelected);
        addAction_->setEnabled(shown.kitSelected);
        assign_->setIcon(assignIconFor(shown.kitSelected, palette()));
    }
    // Compared apart from the flag above: going from pad 3 to pad 4 changes this text but not
    // whether a kit is selected.
    if (assign_->toolTip() != help) {
        assign_->setToolTip(help);
        addAction_->setToolTip(help);
    }
    // A button takes "&" for the mark of a shortcut key; the tag's name is shown as it is.
    const QString tagText = QString(shown.tagText).replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The button holds the doubled form, so "R&B" has to be compared as "R&&B" or it would be set
    // again each time.
    if (tagPicker_->text() != tagText) {
        tagPicker_->setText(tagText);
        // The bare label, without the arrow and without doubled marks.
        tagPicker_->setToolTip(shown.tagLabel);
    }
}

WaveRowParts WaveRow::partsAt(int width) {
    // Laid out at once, also while hidden, by the row's own layout.
    resize(width, sizeHint().height());
    layout()->setGeometry(rect());
    // The rectangles are relative to the row's top left corner. Hidden parts have theirs too,
    // because they keep their room, so one result serves samples with and without a pending mark,
    // a delete button or loop settings.
    return {play_->geometry(),    nameLabel_->geometry(), tagPicker_->geometry(), number_->geometry(),
            pending_->geometry(), assign_->geometry(),    delete_->geometry(),    loop_->geometry(),
            nameLabel_->font(),   tagPicker_->font()};
}

// Works from its arguments alone and needs no row widget. The parts must have been laid out for
// the width of the given row, or the painted line would not match the widgets.
void WaveRow::paint(QPainter& painter, const QRect& row, const WaveRowParts& parts, const WaveRowLook& look,
                    const QPalette& palette) {
    const QPoint origin = row.topLeft();
    // An icon centred in its button, as an auto-raised tool button draws it.
    const auto drawIcon = [&](const QIcon& icon, const QRect& button, int size, QIcon::Mode mode) {
        // A 16 pixel icon in a 22 pixel button starts 3 pixels in from its edges.
        const QRect area = button.translated(origin);
        icon.paint(
            &painter,
            QRect(area.x() + (area.width() - size) / 2, area.y() + (area.height() - size) / 2, size, size),
            Qt::AlignCenter, mode);
    };
    drawIcon(playIcon(look.playing), parts.play, kIconSize, QIcon::Normal);

    const QRect name = parts.name.translated(origin);
    painter.setFont(parts.nameFont);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(parts.nameFont).elidedText(look.name, Qt::ElideRight, name.width()));
    painter.setFont(parts.tagFont);
    painter.setPen(palette.color(QPalette::ButtonText));
    // Plain drawText gives "&" no special meaning, so the text goes in without the doubling the
    // button needs.
    painter.drawText(parts.tag.translated(origin), Qt::AlignCenter, look.tagText);
    painter.setFont(numberFont());
    painter.setPen(Palette::secondaryText(palette));
    painter.drawText(parts.number.translated(origin), Qt::AlignRight | Qt::AlignVCenter, look.number);

    if (look.pending) {
        const QRect area = parts.pending.translated(origin);
        // At the left edge and centred in height, where a label puts its pixmap.
        painter.drawPixmap(area.x(), area.y() + (area.height() - kIconSize) / 2, pendingPixmap());
    }
    // Without a kit the dimmed icon is drawn in disabled mode as well, like that of the disabled
    // button.
    drawIcon(assignIconFor(look.kitSelected, palette), parts.assign, kIconSize,
             look.kitSelected ? QIcon::Normal : QIcon::Disabled);
    // Nothing is drawn for a part the sample lacks and its place stays empty, just as a hidden
    // button leaves it.
    if (look.deletable)
        drawIcon(plainIcon("trash"), parts.remove, kIconSize, QIcon::Normal);
    if (look.hasLoopSettings)
        drawIcon(loopIcon(look.loopSettingsOpen, palette), parts.loop, kIconSize - 2, QIcon::Normal);
}

std::unique_ptr<QMenu> WaveRow::tagMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setAccessibleName(QStringLiteral("Tag"));
    const std::int64_t current = wave_.tag();
    for (const TagOption& option : tagOptions(library_.tagList())) {
        QAction* action = menu->addAction(option.label);
        action->setCheckable(true);
        action->setChecked(option.index == current);
        // Copied for the handler, which runs long after the option list is gone.
        const std::int64_t index = option.index;
        connect(action, &QAction::triggered, this, [this, index] { setWaveValue(index, &RolandLibrary::setWaveTag); });
    }
    return menu;
}

void WaveRow::makeLoopPanel() {
    loopPanel_ = new QWidget(this);
    auto* panel = new QVBoxLayout(loopPanel_);
    panel->setContentsMargins(36, 4, 8, 8);
    panel->setSpacing(8);
    auto* divider = new QFrame(loopPanel_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    panel->addWidget(divider);

    tempo_ = new TempoSpinBox(loopPanel_);
    setStepperName(*tempo_, QStringLiteral("Tempo"));
    // Without this, typing "120" would report values on the way; now a change is reported when the
    // entry is finished or a step is made.
    tempo_->setKeyboardTracking(false);
    tempo_->setFont(TypeScale::monospaced(TextStyle::caption));
    connect(tempo_, &QSpinBox::valueChanged, this, [this](int value) {
        // showLoopValues sets the steppers too; the flag keeps those values from being written to
        // the library as if the user had chosen them.
        if (!updating_)
            setWaveValue(value, &RolandLibrary::setWaveTempo);
    });
    beat_ = new QSpinBox(loopPanel_);
    beat_->setRange(0, kBeatMaximum);
    setStepperName(*beat_, QStringLiteral("Beat"));
    beat_->setKeyboardTracking(false);
    connect(beat_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!updating_)
            setWaveValue(value, &RolandLibrary::setWaveBeat);
    });
    start_ = new QLineEdit(loopPanel_);
    start_->setPlaceholderText(QStringLiteral("Start"));
    start_->setAccessibleName(QStringLiteral("Start"));
    // The stored start is read when editing ends, not now, so it belongs to the sample shown at
    // that moment.
    connect(start_, &QLineEdit::editingFinished, this,
            [this] { commitIntegerField(start_, &RolandLibrary::setWaveStart, wave_.start()); });
    end_ = new QLineEdit(loopPanel_);
    end_->setPlaceholderText(QStringLiteral("End"));
    end_->setAccessibleName(QStringLiteral("End"));
    connect(end_, &QLineEdit::editingFinished, this,
            [this] { commitIntegerField(end_, &RolandLibrary::setWaveEnd, wave_.end()); });

    auto row = [this, panel](QWidget* first, QWidget* second) {
        auto* line = new QHBoxLayout;
        line->setSpacing(20);
        line->addWidget(first);
        line->addWidget(second);
        // Takes up the remaining width, which keeps both blocks at the left.
        line->addStretch(1);
        panel->addLayout(line);
    };
    row(labelled(QStringLiteral("Tempo"), tempo_, loopPanel_), labelled(QStringLiteral("Beat"), beat_, loopPanel_));
    row(labelled(QStringLiteral("Start"), start_, loopPanel_), labelled(QStringLiteral("End"), end_, loopPanel_));
    // The cast relies on the constructor having given the row a vertical layout; the panel goes
    // below the main line.
    static_cast<QVBoxLayout*>(layout())->addWidget(loopPanel_);
}

void WaveRow::showLoopValues() {
    // The panel must exist by now, as its fields are used without a check. The flag stays set
    // until all of them are filled.
    updating_ = true;
    // A stored value outside a stepper's range shows at the nearer bound; it is written only
    // when the user steps.
    tempo_->setValue(static_cast<int>(std::clamp<std::int64_t>(wave_.tempo(), kTempoMinimum, kTempoMaximum)));
    // A stored 20 is shown as 16 and remains 20 in the library.
    beat_->setValue(static_cast<int>(std::clamp<std::int64_t>(wave_.beat(), 0, kBeatMaximum)));
    // A field with the focus is left alone, so a change arriving from the library does not
    // overwrite what is being typed.
    if (!start_->hasFocus())
        start_->setText(integerText(wave_.start(), locale()));
    if (!end_->hasFocus())
        end_->setText(integerText(wave_.end(), locale()));
    updating_ = false;
}

void WaveRow::commitIntegerField(QLineEdit* field,
                                 void (RolandLibrary::*setter)(std::int64_t, std::int64_t),
                                 std::int64_t current) {
    if (updating_)
        return;
    if (auto value = parseInteger(field->text(), locale())) {
        setWaveValue(*value, setter);
        return;
    }
    // Text such as "12x" gives no number: the field returns to the stored value and the library is
    // not called.
    field->setText(integerText(current, locale()));
}

QList<QAction*> WaveRow::contextActions() const {
    return {addAction_, copyAction_, duplicateAction_};
}

// ---- actions ----

void WaveRow::togglePreview() {
    // Without an audio file for the sample a click does nothing.
    const auto file = library_.audioURL(wave_);
    if (!file)
        return;
    // A second click on the playing sample stops it. While another sample plays, the click goes
    // straight to play with this one.
    if (player_.playingIndex() == wave_.globalIndex()) {
        player_.stop();
        return;
    }
    player_.play(*file, wave_.globalIndex());
}

void WaveRow::beginRename() {
    // Made at the first rename and reused afterwards.
    if (nameField_ == nullptr) {
        nameField_ = new QLineEdit(nameLabel_->parentWidget());
        nameField_->setFrame(false);
        nameField_->setPlaceholderText(QStringLiteral("Name"));
        nameField_->setAccessibleName(QStringLiteral("Name"));
        connect(nameField_, &QLineEdit::returnPressed, this, &WaveRow::commitRename);
        // Next to the label and with the same stretch, so the field fills the label's place when
        // the two swap.
        lineLayout_->insertWidget(lineLayout_->indexOf(nameLabel_) + 1, nameField_, 1);
    }
    // Filled at each start, so text left from an abandoned rename does not come back.
    nameField_->setText(QString::fromStdString(wave_.name()));
    isEditingName_ = true;
    // Shown before setFocus, since a hidden field cannot take the focus at once.
    showNameField(true);
    nameField_->setFocus(Qt::MouseFocusReason);
    nameField_->selectAll();
}

void WaveRow::showNameField(bool editing) {
    nameLabel_->setVisible(!editing);
    if (nameField_ != nullptr)
        nameField_->setVisible(editing);
}

void WaveRow::commitRename() {
    if (!isEditingName_)
        return;
    const std::string name = nameField_->text().toStdString();
    // The editing is over before the library is called, so a change reported during that call
    // finds the row in its usual state. The label shows the new name only when setWave brings it.
    isEditingName_ = false;
    showNameField(false);
    library_.renameWave(wave_.globalIndex(), name);
}

void WaveRow::addToSelectedPad() {
    // Without a selected kit there is no pad to assign to, and the call does nothing.
    if (auto slot = library_.selectedKitSlot())
        library_.setPadWave(*slot, library_.selectedPadIndex(), wave_.globalIndex());
}

void WaveRow::requestDelete() {
    // The row deletes nothing itself; it hands the sample to whoever listens.
    emit deleteRequested(wave_);
}

void WaveRow::toggleLoopSettings() {
    if (!wave_.hasMeasure())
        return;
    showLoopSettings_ = !showLoopSettings_;
    showValues();
    // Sent after the row has changed, with the new state, so a listener can size the row to match
    // at once.
    emit loopSettingsToggled(wave_.globalIndex(), showLoopSettings_);
}

void WaveRow::copySound() {
    // Only the number is remembered, not the sound.
    library_.setCopiedWaveIndex(wave_.globalIndex());
}

void WaveRow::duplicateSound() {
    // A failure is dropped: the row shows nothing.
    library_.duplicateWave(wave_.globalIndex(), [](Result<void>) {});
}

// The one way by which tag, tempo, beat, start and end reach the library; the setter decides which
// of them is written.
void WaveRow::setWaveValue(std::int64_t value,
                           void (RolandLibrary::*setter)(std::int64_t globalIndex, std::int64_t value)) {
    (library_.*setter)(wave_.globalIndex(), value);
}

// ---- events ----

void WaveRow::showContextMenu(const QPoint& globalPosition) {
    QMenu menu(this);
    // Menus hide the help of their actions unless told otherwise.
    menu.setToolTipsVisible(true);
    menu.addActions(contextActions());
    // As with the tag menu, this lets setWave close it if the row gets another sample while exec
    // waits.
    openMenu_ = &menu;
    menu.exec(globalPosition);
}

void WaveRow::contextMenuEvent(QContextMenuEvent* event) {
    showContextMenu(event->globalPos());
    // Keeps the request from reaching the list behind the row as well.
    event->accept();
}

void WaveRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Start and end are written with the locale's separators. A closed panel can wait, since
    // showValues fills it when it opens.
    if (event->type() == QEvent::LocaleChange && loopPanel_ != nullptr && showLoopSettings_)
        showLoopValues();
}

} // namespace padwright
