#pragma once

#include "spd_node.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace padwright {

// One pad slot of a kit: a copy of its PadPrm element. Changing a Pad has no effect on its kit
// until a Kit mutator writes it back.
struct Pad {
    std::int64_t index = 0; // ordinal among the kit root's PadPrm children
    SpdNode node;

    enum class DoubleProperty { level, pan, subLevel, subPan };
    enum class IntProperty { muteGroup, triggerType, outputAssign, midiChannel };
    enum class FlagProperty { loop, tempoSync, dynamics, reverse };
    // The settings that can be copied from one pad to another, in the order a copy of several
    // applies them (so the elements a target lacks are appended in a reproducible order).
    enum class Setting {
        level,
        pan,
        muteGroup,
        loop,
        tempoSync,
        dynamics,
        reverse,
        isPoly,
        triggerType,
        outputAssign,
        midiChannel,
    };
    static constexpr int kSettingCount = 11;

    std::int64_t wave() const { return node.intValue("Wv", -1); }
    std::int64_t subWave() const { return node.intValue("SubWv", -1); }
    double level() const { return static_cast<double>(node.intValue("WvLevel", 100)); }
    double pan() const { return static_cast<double>(node.intValue("WvPan", 15)); }
    double subLevel() const { return static_cast<double>(node.intValue("SubWvLevel", 100)); }
    double subPan() const { return static_cast<double>(node.intValue("SubWvPan", 15)); }
    std::int64_t muteGroup() const { return node.intValue("MuteGrp", 0); }
    bool loop() const { return node.intValue("Loop", 0) != 0; }
    bool tempoSync() const { return node.intValue("TempoSync", 0) != 0; }
    bool dynamics() const { return node.intValue("Dynamics", 0) != 0; }
    bool reverse() const { return node.intValue("Reverse", 0) != 0; }
    bool isPoly() const { return node.intValue("VoiceAsgn", 1) != 0; }
    std::int64_t triggerType() const { return node.intValue("TrigType", 0); }
    std::int64_t outputAssign() const { return node.intValue("OutAsgn", 0); }
    std::int64_t midiChannel() const { return node.intValue("PadMidiCh", -1); }
    std::int64_t noteNumber() const { return node.intValue("NoteNum", 60); }

    void setWave(std::int64_t globalIndex);
    void setSubWave(std::int64_t globalIndex);
    void setLevel(double value);
    void setPan(double value);
    void setSubLevel(double value);
    void setSubPan(double value);
    void setMuteGroup(std::int64_t value);
    void setLoop(bool on);
    void setTempoSync(bool on);
    void setDynamics(bool on);
    void setReverse(bool on);
    void setIsPoly(bool on);
    void setTriggerType(std::int64_t value);
    void setOutputAssign(std::int64_t value);
    void setMidiChannel(std::int64_t value);
    void setNoteNumber(std::int64_t value);

    double get(DoubleProperty p) const;
    std::int64_t get(IntProperty p) const;
    bool get(FlagProperty p) const;
    void set(DoubleProperty p, double value);
    void set(IntProperty p, std::int64_t value);
    void set(FlagProperty p, bool value);

    // Copies one setting from source: reads it with its default, writes it with its clamp (flags
    // as "1" or "0"). The element is written even when source lacks it.
    void copy(Setting setting, const Pad& source);

    // Writes the 15 default values (the note number is kept).
    void resetToDefaults();
    // "C4 (middle C)", "C#/Db4", …; a number outside 0…127 in decimal.
    static std::string noteName(std::int64_t n);

    friend bool operator==(const Pad&, const Pad&) = default;
};

// Truncates toward zero, then clamps: how level and pan values are stored.
std::int64_t truncatedClamp(double value, std::int64_t lower, std::int64_t upper);

// One kit slot: the root element of its kit file. Pads are the root's PadPrm children in order.
struct Kit {
    std::int64_t slot = 0; // 0-based; shown as slot + 1
    SpdNode node;
    bool isDirty = false;

    static constexpr int kNameLength = 8;
    static constexpr int kSubNameLength = 16;

    std::string name() const { return node.decodeName("Nm", kNameLength); }
    std::string subName() const { return node.decodeName("SubNm", kSubNameLength); }
    std::int64_t level() const { return node.intValue("Level", 100); }
    // Beats per minute; stored in tenths.
    double tempo() const { return static_cast<double>(node.intValue("Tempo", 1200)) / 10.0; }
    // Effect unit 1 or 2.
    bool fxSwitch(int unit) const;
    std::int64_t fxType(int unit) const;
    std::int64_t fxParam(int unit, int index) const;

    // These write the tree only; the caller decides about isDirty.
    void setName(std::string_view name) { node.encodeName(name, "Nm", kNameLength); }
    void setSubName(std::string_view name) { node.encodeName(name, "SubNm", kSubNameLength); }
    void setLevel(double value);
    void setTempo(double bpm);
    void setFxSwitch(int unit, bool on);
    void setFxType(int unit, std::int64_t type);
    void setFxParam(int unit, int index, std::int64_t value);

    // "001" for slot 0, "1000" for slot 999.
    std::string displayNumber() const;
    // slot + 1 in decimal ("1" for slot 0), also for the largest slot a file name can give.
    std::string oneBasedSlot() const;

    std::vector<Pad> pads() const;
    std::int64_t padCount() const;
    // Pad n alone, without copying the others; none for an index outside the pads.
    std::optional<Pad> pad(std::int64_t n) const;

    // Single-pad mutators: they change the pad on a copy, write it back into its PadPrm element
    // and mark the kit dirty, all only when the tree changed. An index out of range does nothing.
    void setWave(std::int64_t globalIndex, std::int64_t n);
    void clearWave(std::int64_t n);
    void resetPad(std::int64_t n);
    void setPadLevel(std::int64_t n, double value);
    void setPadPan(std::int64_t n, double value);
    void setPadSubLevel(std::int64_t n, double value);
    void setPadSubPan(std::int64_t n, double value);
    void setNoteNumber(std::int64_t note, std::int64_t n);
    void setIsPoly(bool on, std::int64_t n);
    void setPad(std::int64_t n, Pad::DoubleProperty p, double value);
    void setPad(std::int64_t n, Pad::IntProperty p, std::int64_t value);
    void setPad(std::int64_t n, Pad::FlagProperty p, bool value);
    void updatePad(std::int64_t n, const std::function<void(Pad&)>& change);
    // Exchanges the PadPrm elements a and b whole, each with its whitespace; marks the kit dirty
    // only when a tree changed. An index out of range does nothing.
    void swapPads(std::int64_t a, std::int64_t b);
    // Writes each pad back by index without comparing; isDirty is left to the caller.
    void replacePads(const std::vector<Pad>& pads);

    friend bool operator==(const Kit&, const Kit&) = default;
};

} // namespace padwright
