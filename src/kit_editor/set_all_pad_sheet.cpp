/*
 * Lets the user tick settings of one pad and copies them to the other pads of the same kit. The
 * checkboxes fill selected_, which also decides whether the Apply button is enabled, and
 * applySelection() hands that set to the static apply(). fields() is the common list behind the
 * checkboxes, the title lookup and the copying, so a setting missing from it can be neither chosen
 * nor copied. Nothing is written before Apply is pressed.
 */
#include "kit_editor/set_all_pad_sheet.h"

#include "app/palette.h"
#include "app/type_scale.h"
#include "kit_editor/pad_detail_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace padwright {

// The order here is the order of the checkboxes. The array's size comes from Pad::kSettingCount:
// too many entries fail to compile, but too few would silently leave value-initialized ones at the
// end.
const std::array<SetAllPadSheet::Field, Pad::kSettingCount>& SetAllPadSheet::fields() {
    static constexpr std::array<Field, Pad::kSettingCount> all = {
        Field::level,     Field::pan,     Field::muteGroup,   Field::loop,
        Field::tempoSync, Field::dynamics, Field::reverse,    Field::isPoly,
        Field::triggerType, Field::outputAssign, Field::midiChannel,
    };
    return all;
}

QString SetAllPadSheet::title(Field field) {
    // Without a default case, compilers can warn when an enumerator has no title.
    switch (field) {
    case Field::level: return QStringLiteral("Pad Volume");
    case Field::pan: return QStringLiteral("Pan");
    case Field::muteGroup: return QStringLiteral("Mute Group");
    case Field::loop: return QStringLiteral("Loop");
    case Field::tempoSync: return QStringLiteral("TempoSync");
    case Field::dynamics: return QStringLiteral("Dynamics");
    case Field::reverse: return QStringLiteral("Reverse");
    case Field::isPoly: return QStringLiteral("Poly/Mono");
    case Field::triggerType: return QStringLiteral("Trigger Type");
    case Field::outputAssign: return QStringLiteral("Output");
    case Field::midiChannel: return QStringLiteral("MIDI Channel");
    }
    return {};
}

// The reverse of title(), by exact, case-sensitive comparison, so titles must stay distinct; "pan"
// finds nothing.
std::optional<SetAllPadSheet::Field> SetAllPadSheet::field(const QString& title) {
    for (Field candidate : fields())
        if (SetAllPadSheet::title(candidate) == title)
            return candidate;
    return std::nullopt;
}

QString SetAllPadSheet::headline(std::int64_t sourcePadIndex) {
    return QStringLiteral("Apply Settings from Pad %1 to All Pads").arg(sourcePadIndex + 1);
}

// Goes through inspectedPad() so that the sheet and the inspector agree on which pad a slot and
// index mean.
std::optional<Pad> SetAllPadSheet::sourcePad(const RolandLibrary& library, std::int64_t kitSlot,
                                             std::int64_t sourcePadIndex) {
    return inspectedPad(library, kitSlot, sourcePadIndex);
}

bool SetAllPadSheet::apply(RolandLibrary& library, std::int64_t kitSlot,
                           std::int64_t sourcePadIndex, const std::set<Field>& selected) {
    // A copy: the source's values as they are when the apply starts.
    const std::optional<Pad> source = sourcePad(library, kitSlot, sourcePadIndex);
    if (!source)
        return false;
    const Kit* kit = library.findKit(kitSlot);
    if (!kit)
        return false;
    // Read before the first update, so the kit pointer is not used once the library starts
    // changing.
    const std::int64_t padCount = kit->padCount();
    for (std::int64_t index = 0; index < padCount; ++index) {
        if (index == sourcePadIndex)
            continue;
        // One update per pad carries all its selected settings together.
        library.updatePad(kitSlot, index, [&](Pad& pad) {
            // Walking fields() rather than the set keeps the copying in the listed order.
            for (Field field : fields())
                if (selected.contains(field))
                    pad.copy(field, *source);
        });
    }
    // Means that the source was found, not that anything changed: a kit with a single pad also
    // gives true.
    return true;
}

SetAllPadSheet::SetAllPadSheet(RolandLibrary& library, std::int64_t kitSlot,
                               std::int64_t sourcePadIndex, QWidget* parent)
    : QDialog(parent), library_(library), kitSlot_(kitSlot), sourcePadIndex_(sourcePadIndex) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Apply to All Pads"));
    setObjectName(QStringLiteral("setAllPadSheet"));
    setFixedWidth(360);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);

    auto* headline = new QLabel(SetAllPadSheet::headline(sourcePadIndex_), this);
    headline->setTextFormat(Qt::PlainText);
    headline->setFont(TypeScale::font(TextStyle::headline));
    stack->addWidget(headline);

    auto* toggles = new QVBoxLayout;
    toggles->setSpacing(6);
    for (Field field : fields()) {
        auto* toggle = new QCheckBox(title(field), this);
        toggle->setAccessibleName(title(field));
        // toggled also fires when code changes a checkbox, so selected_ follows either way. The
        // handler uses apply_, which is created further down, so no checkbox may be ticked before
        // that.
        connect(toggle, &QCheckBox::toggled, this, [this, field](bool on) {
            if (on)
                selected_.insert(field);
            else
                selected_.erase(field);
            apply_->setEnabled(!selected_.empty());
        });
        toggles->addWidget(toggle);
        toggles_[field] = toggle;
    }
    stack->addLayout(toggles);

    auto* note = new QLabel(QStringLiteral("This overwrites the selected settings on every other pad in "
                                           "the kit. Sound, sub sound, and note number are left untouched."),
                            this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(TypeScale::font(TextStyle::caption));
    Palette::setSecondaryText(*note);
    stack->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAccessibleName(QStringLiteral("Cancel"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take over the
    // Enter key from Apply.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    apply_ = new QPushButton(QStringLiteral("Apply to All"), this);
    apply_->setAccessibleName(QStringLiteral("Apply to All"));
    apply_->setDefault(true);
    // Matches the empty selection at the start; the checkbox handler enables it with the first
    // tick.
    apply_->setEnabled(false);
    connect(apply_, &QPushButton::clicked, this, &SetAllPadSheet::applySelection);
    buttons->addWidget(apply_);
    stack->addLayout(buttons);
}

void SetAllPadSheet::applySelection() {
    if (selected_.empty())
        return;
    // If the kit or source pad has disappeared in the meantime, apply() returns false and the
    // sheet stays open.
    if (apply(library_, kitSlot_, sourcePadIndex_, selected_))
        accept();
}

} // namespace padwright
