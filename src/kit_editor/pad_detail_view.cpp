/*
 * Shows one pad of one kit and writes the user's edits back to the library. refresh() reads the
 * pad from library_ and sets the controls, while each control's handler writes to the pad named by
 * kitSlot_ and padIndex_ at that moment. The library subscription leads back to refresh(), and the
 * player's signal leads only to refreshPreview(), which touches just the Play/Stop button. The
 * free functions turn stored numbers into texts and picker entries and back. build() has to run
 * before anything calls refresh(), which uses the widgets without null checks.
 */
#include "kit_editor/pad_detail_view.h"

#include "app/icons.h"
#include "app/palette.h"
#include "app/sample_player.h"
#include "app/type_scale.h"
#include "kit_editor/disclosure_group.h"
#include "kit_editor/kit_changes.h"
#include "kit_editor/set_all_pad_sheet.h"
#include "kit_editor/throttled_slider.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace padwright {

namespace {

// Serves two purposes: the number at which the "(middle C)" label shows, and the starting note for
// the note and octave pickers when no pad is found.
constexpr std::int64_t kMiddleC = 60;

// Drops the fraction toward zero, so 87.9 gives 87 and -0.5 gives 0.
std::int64_t truncated(double value) {
    const double t = std::trunc(value);
    // std::trunc passes NaN and infinities through, so one test after it catches them; they count
    // as 0.
    if (!std::isfinite(t))
        return 0;
    // Converting a double beyond the int64 range is undefined behaviour; the clamp keeps the cast
    // well inside it.
    return static_cast<std::int64_t>(std::clamp(t, -1e15, 1e15));
}

// Puts one specially named entry before a run of plain numbers, both ends included: "Off", 0, 1, 8
// gives nine entries with codes 0 to 8. If from is above to, only the first entry remains.
PickerOptions numbered(QString first, std::int64_t firstCode, std::int64_t from, std::int64_t to) {
    PickerOptions options{{firstCode, std::move(first)}};
    for (std::int64_t n = from; n <= to; ++n)
        options.push_back({n, QString::number(n)});
    return options;
}

// A row of a label (leading) and a value text (trailing), as the inspector shows the sounds.
QWidget* labelledRow(const QString& label, QLabel* value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, row);
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    layout->addStretch(1);
    // The value label is created without a parent; from here on the row owns and deletes it.
    value->setParent(row);
    // Sample names are arbitrary text, so plain format keeps Qt from reading one that looks like
    // markup as rich text.
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    return row;
}

// A caption, a flexible space and a picker, as in the inspector's picker rows and cells.
QWidget* pickerRow(const QString& caption, std::initializer_list<QWidget*> trailing, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeCaptionLabel(caption, row));
    layout->addStretch(1);
    // The widgets appear left to right in list order. They arrive without a parent, and setParent
    // hands them to the row.
    for (QWidget* widget : trailing) {
        widget->setParent(row);
        layout->addWidget(widget);
    }
    return row;
}

// The same label is reused from pad to pad, so a found sound must undo the secondary colour left
// by an earlier "(none)". An empty QPalette lets the label inherit its colours again.
void showSound(QLabel& label, const SoundText& sound) {
    label.setText(sound.text);
    if (sound.secondary)
        Palette::setSecondaryText(label);
    else
        label.setPalette(QPalette());
}

} // namespace

// ---- texts and arithmetic ----

QString padTitle(std::int64_t padIndex) { return QStringLiteral("Pad %1").arg(padIndex + 1); }

QString formatLevel(double value) { return QString::number(truncated(value)); }

QString panText(double value) {
    // Truncating first decides the side: 14.9 becomes 14 and reads L1, while 15.9 becomes 15 and
    // reads CENTER. There is no range check, so -3 reads L18.
    const std::int64_t n = truncated(value);
    if (n == 15)
        return QStringLiteral("CENTER");
    if (n < 15)
        return QStringLiteral("L%1").arg(15 - n);
    return QStringLiteral("R%1").arg(n - 15);
}

std::int64_t noteInOctave(std::int64_t noteNumber) { return noteNumber % 12; }

// Octaves start at -1: notes 0 to 11 give -1, and 60 gives 60 / 12 - 1 = 4.
std::int64_t octave(std::int64_t noteNumber) { return noteNumber / 12 - 1; }

std::int64_t noteNumberWithNote(std::int64_t noteNumber, std::int64_t k) {
    // Rounds down to the octave's first note, then adds k: 62 with k = 9 gives 60 + 9 = 69. The
    // top octave ends at 127, so 120 with k = 11 gives 131, clamped to 127, which then shows as G
    // rather than B.
    return std::clamp<std::int64_t>((noteNumber / 12) * 12 + k, 0, 127);
}

std::int64_t noteNumberWithOctave(std::int64_t noteNumber, std::int64_t o) {
    // Adding 1 reverses the offset in octave(), and the remainder keeps the note: 62 moved to
    // octave 5 gives 72 + 2 = 74. Clamping can change the note here too: 71 moved to octave 9
    // gives 131, then 127.
    return std::clamp<std::int64_t>((o + 1) * 12 + noteNumber % 12, 0, 127);
}

PickerOptions muteGroupOptions() { return numbered(QStringLiteral("Off"), 0, 1, 8); }

// The codes are the remainders that noteInOctave() returns, so the order of the names must stay as
// it is.
PickerOptions noteOptions() {
    static const char* const names[] = {"C", "C#/Db", "D", "D#/Eb", "E", "F",
                                        "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"};
    PickerOptions options;
    for (std::int64_t k = 0; k < 12; ++k)
        options.push_back({k, QString::fromLatin1(names[k])});
    return options;
}

PickerOptions octaveOptions() {
    PickerOptions options;
    // These bounds cover all notes from 0 to 127, as 0 / 12 - 1 is -1 and 127 / 12 - 1 is 9.
    for (std::int64_t o = -1; o <= 9; ++o)
        options.push_back({o, QStringLiteral("Octave %1").arg(o)});
    return options;
}

PickerOptions polyMonoOptions() { return {{1, QStringLiteral("POLY")}, {0, QStringLiteral("MONO")}}; }

PickerOptions triggerTypeOptions() { return {{0, QStringLiteral("SHOT")}, {1, QStringLiteral("GATE")}}; }

PickerOptions outputOptions() {
    return {{0, QStringLiteral("Master Out")},
            {1, QStringLiteral("Kit FX1")},
            {2, QStringLiteral("Kit FX2")},
            {3, QStringLiteral("Sub Out")},
            {4, QStringLiteral("Phones Only")}};
}

// "Global" has code -1, and channels 1 to 16 use their own number as code; 0 has no entry.
PickerOptions midiChannelOptions() { return numbered(QStringLiteral("Global"), -1, 1, 16); }

SoundText soundName(const RolandLibrary& library, std::int64_t wave) {
    // A negative number means no sound and is not looked up.
    const Wave* sample = wave >= 0 ? library.findWave(wave) : nullptr;
    if (!sample)
        return {QStringLiteral("(none)"), true};
    return {QString::fromStdString(sample->name()), false};
}

SoundText subSoundName(const RolandLibrary& library, std::int64_t subWave) {
    if (subWave < 0)
        return {QStringLiteral("(none)"), true};
    if (const Wave* sample = library.findWave(subWave))
        return {QString::fromStdString(sample->name()), false};
    // Unlike soundName(), an unknown number stays visible and in the normal style: 212 without a
    // sample reads "[212]".
    return {QStringLiteral("[%1]").arg(subWave), false};
}

std::optional<std::filesystem::path> previewLocation(const RolandLibrary& library, std::int64_t wave) {
    if (wave < 0)
        return std::nullopt;
    const Wave* sample = library.findWave(wave);
    if (!sample)
        return std::nullopt;
    return library.audioURL(*sample);
}

// Returns the pad by value, so it is a snapshot that later library changes don't reach. The view's
// methods therefore call this again each time instead of keeping the result.
std::optional<Pad> inspectedPad(const RolandLibrary& library, std::int64_t kitSlot,
                                std::int64_t padIndex) {
    const Kit* kit = library.findKit(kitSlot);
    if (!kit)
        return std::nullopt;
    return kit->pad(padIndex);
}

// ---- the view ----

PadDetailView::PadDetailView(RolandLibrary& library, SamplePlayer& player, std::int64_t kitSlot,
                             std::int64_t padIndex, QWidget* parent)
    : QWidget(parent), library_(library), player_(player), kitSlot_(kitSlot), padIndex_(padIndex) {
    build();
    // The callback reads kitSlot_ when it runs, so setPad() can switch kits without subscribing
    // again.
    subscription_ = library_.subscribe([this](const Change& change) {
        switch (change.field) {
        case Field::kits:
            if (concernsKit(change, kitSlot_))
                refresh();
            return;
        case Field::waves:
        case Field::rootPath:
        case Field::isLoaded:
            // Sound names and the preview location are looked up in the library rather than in the
            // kit, so these changes matter whichever kit is shown.
            refresh();
            return;
        default:
            return;
        }
    });
    connect(&player_, &SamplePlayer::playingIndexChanged, this, &PadDetailView::refreshPreview);
    refresh();
}

PadDetailView::~PadDetailView() = default;

void PadDetailView::setPad(std::int64_t kitSlot, std::int64_t padIndex) {
    if (kitSlot == kitSlot_ && padIndex == padIndex_)
        return;
    // Both members change before refresh(), so it never reads a mix of old and new position. The
    // handlers read the same members, so later edits go to the new pad without any rewiring.
    kitSlot_ = kitSlot;
    padIndex_ = padIndex;
    refresh();
}

// Creates and connects the widgets once and leaves the pad's values to refresh().
void PadDetailView::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The contents sit in an inner widget so that refresh() can hide them all at once while the
    // view itself stays in its layout.
    body_ = new QWidget(this);
    outer->addWidget(body_);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);

    // Header: title, space, Apply to All Pads…, Play/Stop.
    auto* header = new QHBoxLayout;
    title_ = new QLabel(body_);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(TypeScale::font(TextStyle::headline));
    header->addWidget(title_);
    header->addStretch(1);
    applyToAll_ = new QPushButton(Icons::systemImage("square.on.square"),
                                  QStringLiteral("Apply to All Pads…"), body_);
    applyToAll_->setAccessibleName(QStringLiteral("Apply to All Pads…"));
    applyToAll_->setToolTip(
        QStringLiteral("Copy one or more of this pad's settings to every other pad in the kit"));
    connect(applyToAll_, &QPushButton::clicked, this, &PadDetailView::showApplyToAll);
    header->addWidget(applyToAll_);
    play_ = new QPushButton(body_);
    connect(play_, &QPushButton::clicked, this, &PadDetailView::togglePreview);
    header->addWidget(play_);
    stack->addLayout(header);

    // Left without a parent on purpose, since labelledRow() adopts it.
    sound_ = new QLabel;
    stack->addWidget(labelledRow(QStringLiteral("Sound"), sound_, body_));

    level_ = new ThrottledSlider(QStringLiteral("Pad Volume"), 0, 100, formatLevel,
                                 [this](double value) { library_.setPadLevel(kitSlot_, padIndex_, value); },
                                 body_);
    stack->addWidget(level_);
    // The range 0 to 30 puts the centre at 15, the value panText() names CENTER.
    pan_ = new ThrottledSlider(QStringLiteral("Pan"), 0, 30, panText,
                               [this](double value) { library_.setPadPan(kitSlot_, padIndex_, value); },
                               body_);
    stack->addWidget(pan_);

    muteGroup_ = new OptionPicker(QStringLiteral("Mute Group"));
    muteGroup_->setEntries(muteGroupOptions());
    wireIntPicker(muteGroup_, Pad::IntProperty::muteGroup);
    stack->addWidget(pickerRow(QStringLiteral("Mute Group"), {muteGroup_}, body_));

    note_ = new OptionPicker(QStringLiteral("Note"));
    note_->setEntries(noteOptions());
    octave_ = new OptionPicker(QStringLiteral("Octave"));
    octave_->setEntries(octaveOptions());
    middleC_ = new QLabel(QStringLiteral("(middle C)"));
    middleC_->setFont(TypeScale::font(TextStyle::caption2));
    Palette::setSecondaryText(*middleC_);
    connect(note_, &OptionPicker::chosen, this, [this](qint64 k) {
        // The picker delivers only the note within the octave, so the octave comes from the pad's
        // current number, read at the time of the choice. A pad at 62 with E (4) chosen becomes
        // 64.
        const std::optional<Pad> pad = inspectedPad(library_, kitSlot_, padIndex_);
        writeNoteNumber(noteNumberWithNote(pad ? pad->noteNumber() : kMiddleC, k));
    });
    connect(octave_, &OptionPicker::chosen, this, [this](qint64 o) {
        // The counterpart of the note picker: here the current number supplies the note and the
        // choice supplies the octave.
        const std::optional<Pad> pad = inspectedPad(library_, kitSlot_, padIndex_);
        writeNoteNumber(noteNumberWithOctave(pad ? pad->noteNumber() : kMiddleC, o));
    });
    stack->addWidget(pickerRow(QStringLiteral("Note"), {note_, octave_, middleC_}, body_));

    stack->addWidget(buildOptionGrid());
    stack->addWidget(buildSubGroup());
}

// Lays the settings out in two columns: the four flags in the first two rows, the four pickers
// below them.
QWidget* PadDetailView::buildOptionGrid() {
    auto* grid = new QWidget(body_);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(20);
    layout->setVerticalSpacing(10);
    loop_ = makeFlagToggle(QStringLiteral("Loop"), Pad::FlagProperty::loop, grid);
    tempoSync_ = makeFlagToggle(QStringLiteral("TempoSync"), Pad::FlagProperty::tempoSync, grid);
    dynamics_ = makeFlagToggle(QStringLiteral("Dynamics"), Pad::FlagProperty::dynamics, grid);
    reverse_ = makeFlagToggle(QStringLiteral("Reverse"), Pad::FlagProperty::reverse, grid);
    layout->addWidget(loop_, 0, 0);
    layout->addWidget(tempoSync_, 0, 1);
    layout->addWidget(dynamics_, 1, 0);
    layout->addWidget(reverse_, 1, 1);

    polyMono_ = new OptionPicker(QStringLiteral("Poly/Mono"));
    polyMono_->setEntries(polyMonoOptions());
    // isPoly is a flag, written through its own library call, so wireIntPicker() doesn't fit; the
    // code becomes a bool, with POLY (1) true and MONO (0) false.
    connect(polyMono_, &OptionPicker::chosen, this,
            [this](qint64 code) { library_.setPadIsPoly(kitSlot_, padIndex_, code != 0); });
    layout->addWidget(pickerRow(QStringLiteral("Poly/Mono"), {polyMono_}, grid), 2, 0);

    // This picker takes its caption and entries in the constructor, so it goes into the grid
    // without pickerRow(). It isn't an argument wireIntPicker() is written for, hence the separate
    // connection.
    triggerType_ = new RawEnumPicker(QStringLiteral("Trigger Type"), triggerTypeOptions(), grid);
    connect(triggerType_, &RawEnumPicker::chosen, this, [this](qint64 code) {
        library_.setPad(kitSlot_, padIndex_, Pad::IntProperty::triggerType, code);
    });
    layout->addWidget(triggerType_, 2, 1);

    output_ = new RawEnumPicker(QStringLiteral("Output"), outputOptions(), grid);
    connect(output_, &RawEnumPicker::chosen, this, [this](qint64 code) {
        library_.setPad(kitSlot_, padIndex_, Pad::IntProperty::outputAssign, code);
    });
    layout->addWidget(output_, 3, 0);

    midiChannel_ = new OptionPicker(QStringLiteral("MIDI Channel"));
    midiChannel_->setEntries(midiChannelOptions());
    wireIntPicker(midiChannel_, Pad::IntProperty::midiChannel);
    layout->addWidget(pickerRow(QStringLiteral("MIDI Channel"), {midiChannel_}, grid), 3, 1);
    return grid;
}

QWidget* PadDetailView::buildSubGroup() {
    // Rows of this group must be parented to content(), not to the group itself, as the layout is
    // installed there.
    sub_ = new DisclosureGroup(QStringLiteral("Sub"), body_);
    auto* stack = new QVBoxLayout(sub_->content());
    stack->setContentsMargins(0, 6, 0, 0);
    stack->setSpacing(10);
    subSound_ = new QLabel;
    stack->addWidget(labelledRow(QStringLiteral("Sub Sound"), subSound_, sub_->content()));
    subLevel_ = new ThrottledSlider(
        QStringLiteral("Sub Volume"), 0, 100, formatLevel,
        [this](double value) { library_.setPadSubLevel(kitSlot_, padIndex_, value); }, sub_->content());
    stack->addWidget(subLevel_);
    subPan_ = new ThrottledSlider(
        QStringLiteral("Sub Pan"), 0, 30, panText,
        [this](double value) { library_.setPadSubPan(kitSlot_, padIndex_, value); }, sub_->content());
    stack->addWidget(subPan_);
    return sub_;
}

QCheckBox* PadDetailView::makeFlagToggle(const QString& title, Pad::FlagProperty property,
                                         QWidget* parent) {
    auto* toggle = new QCheckBox(title, parent);
    toggle->setAccessibleName(title);
    // clicked, not toggled: only the user's clicks write; showing a value does not.
    connect(toggle, &QCheckBox::clicked, this, [this, property](bool on) {
        library_.setPad(kitSlot_, padIndex_, property, on);
    });
    return toggle;
}

// Stores the chosen code unchanged, so the picker's entries must carry the values the pad itself
// uses, such as -1 for "Global".
void PadDetailView::wireIntPicker(OptionPicker* picker, Pad::IntProperty property) {
    connect(picker, &OptionPicker::chosen, this, [this, property](qint64 code) {
        library_.setPad(kitSlot_, padIndex_, property, code);
    });
}

// Shared end of the note and octave handlers, which pass a number already clamped to 0 to 127.
void PadDetailView::writeNoteNumber(std::int64_t noteNumber) {
    library_.setPadNoteNumber(kitSlot_, padIndex_, noteNumber);
}

void PadDetailView::refresh() {
    const std::optional<Pad> pad = inspectedPad(library_, kitSlot_, padIndex_);
    // The background depends only on whether there is a pad; the controls repaint themselves.
    if (body_->isHidden() != !pad) {
        // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also be
        // false while the window is not yet shown. The background belongs to this widget, not to
        // body_, so it needs its own update().
        body_->setHidden(!pad);
        update();
    }
    // Without a pad the controls keep their last values, unseen because body_ is hidden.
    if (!pad)
        return;
    title_->setText(padTitle(padIndex_));
    showSound(*sound_, soundName(library_, pad->wave()));
    level_->setValue(pad->level());
    pan_->setValue(pad->pan());
    muteGroup_->setValue(pad->muteGroup());
    // One stored number feeds three widgets: 61 shows C#/Db and Octave 4, and hides the middle C
    // label.
    const std::int64_t note = pad->noteNumber();
    note_->setValue(noteInOctave(note));
    octave_->setValue(octave(note));
    middleC_->setVisible(note == kMiddleC);
    for (auto [toggle, on] : {std::pair{loop_, pad->loop()}, std::pair{tempoSync_, pad->tempoSync()},
                              std::pair{dynamics_, pad->dynamics()}, std::pair{reverse_, pad->reverse()}}) {
        // setChecked() emits toggled when the state changes; the blocker keeps that from any
        // listener while a value is merely shown.
        const QSignalBlocker block(toggle);
        toggle->setChecked(on);
    }
    polyMono_->setValue(pad->isPoly() ? 1 : 0);
    triggerType_->setValue(pad->triggerType());
    output_->setValue(pad->outputAssign());
    midiChannel_->setValue(pad->midiChannel());
    showSound(*subSound_, subSoundName(library_, pad->subWave()));
    subLevel_->setValue(pad->subLevel());
    subPan_->setValue(pad->subPan());
    showPreview(pad->wave());
}

void PadDetailView::refreshPreview() {
    const std::optional<Pad> pad = inspectedPad(library_, kitSlot_, padIndex_);
    // With no pad, -1 makes previewLocation() fail, which hides the button.
    showPreview(pad ? pad->wave() : -1);
}

void PadDetailView::showPreview(std::int64_t wave) {
    if (!previewLocation(library_, wave)) {
        play_->setVisible(false);
        return;
    }
    // Compares sounds, not pads, so a pad using the same sample as the one playing also shows
    // Stop. Negative numbers have already been turned away above.
    const bool playing = player_.playingIndex() == wave;
    const QString label = playing ? QStringLiteral("Stop") : QStringLiteral("Play");
    play_->setText(label);
    play_->setAccessibleName(label);
    play_->setIcon(Icons::systemImage(playing ? "stop.fill" : "play.fill"));
    play_->setVisible(true);
}

void PadDetailView::showApplyToAll() {
    // One sheet at a time. sheet_ is a QPointer that becomes null when the sheet is deleted, and
    // WA_DeleteOnClose deletes it on closing, so the button then works again.
    if (sheet_)
        return;
    // The sheet receives the current position by value; a later setPad() does not redirect it.
    sheet_ = new SetAllPadSheet(library_, kitSlot_, padIndex_, this);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so no nested event loop runs here.
    sheet_->open();
}

void PadDetailView::togglePreview() {
    const std::optional<Pad> pad = inspectedPad(library_, kitSlot_, padIndex_);
    if (!pad || !previewLocation(library_, pad->wave()))
        return;
    // previewLocation() yields only a path, while the player needs the sample itself, hence the
    // second lookup.
    if (const Wave* wave = library_.findWave(pad->wave()))
        player_.toggle(library_, *wave);
}

SetAllPadSheet* PadDetailView::applyToAllSheet() const { return sheet_.data(); }

void PadDetailView::paintEvent(QPaintEvent*) {
    // With no pad there is no background either, so the view leaves its area unpainted.
    if (body_->isHidden())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor gray(142, 142, 147); // the system gray
    gray.setAlphaF(0.06f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gray);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace padwright
