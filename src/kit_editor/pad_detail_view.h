#pragma once

#include "kit_editor/option_picker.h"
#include "library/roland_library.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <optional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace padwright {

class DisclosureGroup;
class SamplePlayer;
class SetAllPadSheet;
class ThrottledSlider;

// ---- the inspector's texts and arithmetic ----

// "Pad 1" … "Pad 15": the pad index + 1, for trigger inputs and footswitches too.
QString padTitle(std::int64_t padIndex);
// A level slider's text: the value truncated toward zero (100, 87).
QString formatLevel(double value);
// A pan slider's text: "CENTER" at 15, "L1" … "L15" below, "R1" … "R15" above (of the value
// truncated toward zero; a stored 40 reads R25).
QString panText(double value);

// The note within its octave (0 = C … 11 = B) and the octave (−1 … 9) of a MIDI note number;
// division truncates toward zero and the remainder keeps the number's sign.
std::int64_t noteInOctave(std::int64_t noteNumber);
std::int64_t octave(std::int64_t noteNumber);
// The note number after choosing note k, or octave o, clamped to 0 … 127.
std::int64_t noteNumberWithNote(std::int64_t noteNumber, std::int64_t k);
std::int64_t noteNumberWithOctave(std::int64_t noteNumber, std::int64_t o);

// The entries of the inspector's pickers, in menu order.
PickerOptions muteGroupOptions();
PickerOptions noteOptions();
PickerOptions octaveOptions();
PickerOptions polyMonoOptions(); // "POLY" 1, "MONO" 0
PickerOptions triggerTypeOptions();
PickerOptions outputOptions();
PickerOptions midiChannelOptions();

// A sound's text and whether it is drawn in the secondary style.
struct SoundText {
    QString text;
    bool secondary = false;

    friend bool operator==(const SoundText&, const SoundText&) = default;
};
// The main sound (Wv): the sample's name, or "(none)" (secondary) when no sample has the number.
SoundText soundName(const RolandLibrary& library, std::int64_t wave);
// The sub sound (SubWv): the sample's name, "[n]" for a number no sample has, "(none)"
// (secondary) below 0.
SoundText subSoundName(const RolandLibrary& library, std::int64_t subWave);

// Where the pad's sound can be previewed from: none when it has no sample, the sample is not
// loaded, or the library knows no audio location for it (then there is no Play button).
std::optional<std::filesystem::path> previewLocation(const RolandLibrary& library, std::int64_t wave);

// The inspected pad: the pad at padIndex of the first kit with the slot; none when there is no
// such kit or the index is outside its pads.
std::optional<Pad> inspectedPad(const RolandLibrary& library, std::int64_t kitSlot,
                                std::int64_t padIndex);

// ---- the view ----

// The inspector of one pad: its sound, levels, pan, playback settings, MIDI note and sub sound.
// It keeps no copy of the pad: every redraw reads the pad from the library, and every control
// writes through one library operation.
class PadDetailView final : public QWidget {
    Q_OBJECT

public:
    PadDetailView(RolandLibrary& library, SamplePlayer& player, std::int64_t kitSlot,
                  std::int64_t padIndex, QWidget* parent = nullptr);
    ~PadDetailView() override;

    // Shows another pad (or the same pad of another kit) without building the view again.
    void setPad(std::int64_t kitSlot, std::int64_t padIndex);

    std::int64_t kitSlot() const noexcept { return kitSlot_; }
    std::int64_t padIndex() const noexcept { return padIndex_; }

    // Opens the apply-to-all sheet for this pad.
    void showApplyToAll();
    // Plays the pad's sound, or stops it when it plays.
    void togglePreview();

    // The controls, for the window's wiring tests.
    QLabel* titleLabel() const noexcept { return title_; }
    QLabel* soundLabel() const noexcept { return sound_; }
    QLabel* subSoundLabel() const noexcept { return subSound_; }
    QPushButton* applyToAllButton() const noexcept { return applyToAll_; }
    QPushButton* playButton() const noexcept { return play_; }
    ThrottledSlider* levelSlider() const noexcept { return level_; }
    ThrottledSlider* panSlider() const noexcept { return pan_; }
    ThrottledSlider* subLevelSlider() const noexcept { return subLevel_; }
    ThrottledSlider* subPanSlider() const noexcept { return subPan_; }
    OptionPicker* muteGroupPicker() const noexcept { return muteGroup_; }
    OptionPicker* notePicker() const noexcept { return note_; }
    OptionPicker* octavePicker() const noexcept { return octave_; }
    QLabel* middleCLabel() const noexcept { return middleC_; }
    QCheckBox* loopToggle() const noexcept { return loop_; }
    QCheckBox* tempoSyncToggle() const noexcept { return tempoSync_; }
    QCheckBox* dynamicsToggle() const noexcept { return dynamics_; }
    QCheckBox* reverseToggle() const noexcept { return reverse_; }
    OptionPicker* polyMonoPicker() const noexcept { return polyMono_; }
    RawEnumPicker* triggerTypePicker() const noexcept { return triggerType_; }
    RawEnumPicker* outputPicker() const noexcept { return output_; }
    OptionPicker* midiChannelPicker() const noexcept { return midiChannel_; }
    DisclosureGroup* subGroup() const noexcept { return sub_; }
    // The open apply-to-all sheet, if any.
    SetAllPadSheet* applyToAllSheet() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* buildOptionGrid();
    QWidget* buildSubGroup();
    // Reads the pad again and shows every value.
    void refresh();
    void refreshPreview();
    // The Play/Stop button for the pad's sound: none without a preview location.
    void showPreview(std::int64_t wave);
    QCheckBox* makeFlagToggle(const QString& title, Pad::FlagProperty property, QWidget* parent);
    void wireIntPicker(OptionPicker* picker, Pad::IntProperty property);
    void writeNoteNumber(std::int64_t noteNumber);

    RolandLibrary& library_;
    SamplePlayer& player_;
    std::int64_t kitSlot_;
    std::int64_t padIndex_;
    Subscription subscription_;
    QPointer<SetAllPadSheet> sheet_;

    QWidget* body_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* applyToAll_ = nullptr;
    QPushButton* play_ = nullptr;
    QLabel* sound_ = nullptr;
    ThrottledSlider* level_ = nullptr;
    ThrottledSlider* pan_ = nullptr;
    OptionPicker* muteGroup_ = nullptr;
    OptionPicker* note_ = nullptr;
    OptionPicker* octave_ = nullptr;
    QLabel* middleC_ = nullptr;
    QCheckBox* loop_ = nullptr;
    QCheckBox* tempoSync_ = nullptr;
    QCheckBox* dynamics_ = nullptr;
    QCheckBox* reverse_ = nullptr;
    OptionPicker* polyMono_ = nullptr;
    RawEnumPicker* triggerType_ = nullptr;
    RawEnumPicker* output_ = nullptr;
    OptionPicker* midiChannel_ = nullptr;
    DisclosureGroup* sub_ = nullptr;
    QLabel* subSound_ = nullptr;
    ThrottledSlider* subLevel_ = nullptr;
    ThrottledSlider* subPan_ = nullptr;
};

} // namespace padwright
