/*
 * Turns typed kit and pad settings into text in the child elements of an SpdNode tree, bringing
 * numbers into range on the way where a setting has bounds. A Pad is a detached copy, so an edit
 * to a kit's pad travels through Kit::updatePad: copy the PadPrm, let a callback run Pad setters
 * on the copy, compare, then put the copy back and set isDirty. Kit-wide setters and replacePads
 * write straight into the tree and leave isDirty to their caller. Pads are addressed by their
 * ordinal among the PadPrm children, and the lookup, the Pad copies and replaceChild share that
 * numbering.
 */
#include "format/kit.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

namespace padwright {
namespace {

std::string decimal(std::int64_t value) { return std::to_string(value); }

const char* flagText(bool on) { return on ? "1" : "0"; }

std::int64_t clampInt(std::int64_t value, std::int64_t lower, std::int64_t upper) {
    if (value < lower)
        return lower;
    if (value > upper)
        return upper;
    return value;
}

// "Fx1Sw", "Fx2Type", "Fx1Prm3", …
std::string fxElement(int unit, std::string_view suffix) {
    // The assert vanishes in builds with NDEBUG, where any other unit number goes into the element
    // name as it stands.
    assert((unit == 1 || unit == 2) && "a kit has effect units 1 and 2");
    std::string name = "Fx" + std::to_string(unit);
    name += suffix;
    return name;
}

// Unit 2 with index 17 gives "Fx2Prm17"; the index is not checked here.
std::string fxParamElement(int unit, int index) {
    return fxElement(unit, "Prm") + std::to_string(index);
}

// The n-th PadPrm child of a kit root, or null.
const SpdNode* nthPad(const SpdNode& root, std::int64_t n) {
    // The result points into root's own children, so callers copy the node before they change the
    // tree.
    if (n < 0)
        return nullptr;
    std::int64_t ordinal = 0;
    for (const SpdNode& child : root.nodes()) {
        // Children with other names do not advance the ordinal, so n counts PadPrm elements and is
        // not a position among all children.
        if (child.name() != "PadPrm")
            continue;
        if (ordinal == n)
            return &child;
        ++ordinal;
    }
    return nullptr;
}

} // namespace

// With bounds 0 and 100, 99.9 gives 99, -0.5 gives 0, and positive infinity gives 100.
std::int64_t truncatedClamp(double value, std::int64_t lower, std::int64_t upper) {
    const double t = std::trunc(value);
    // Written so that NaN lands on the lower bound instead of an undefined conversion.
    if (!(t > static_cast<double>(lower)))
        return lower;
    // Only values strictly between the two bounds reach the cast below. The >= matters for a very
    // large upper, which can round up when converted to double: a t equal to that rounded value
    // might not fit in 64 bits.
    if (t >= static_cast<double>(upper))
        return upper;
    return static_cast<std::int64_t>(t);
}

// --- Pad ---

void Pad::setWave(std::int64_t globalIndex) { node.setChildText("Wv", decimal(globalIndex)); }
// The index is stored without a range check; -1 is also what subWave() reads when the element is
// absent.
void Pad::setSubWave(std::int64_t globalIndex) { node.setChildText("SubWv", decimal(globalIndex)); }
void Pad::setLevel(double value) { node.setChildText("WvLevel", decimal(truncatedClamp(value, 0, 100))); }
// Pan is stored as 0 to 30, with 15, the default, in the middle.
void Pad::setPan(double value) { node.setChildText("WvPan", decimal(truncatedClamp(value, 0, 30))); }
void Pad::setSubLevel(double value) {
    node.setChildText("SubWvLevel", decimal(truncatedClamp(value, 0, 100)));
}
void Pad::setSubPan(double value) { node.setChildText("SubWvPan", decimal(truncatedClamp(value, 0, 30))); }
void Pad::setMuteGroup(std::int64_t value) { node.setChildText("MuteGrp", decimal(clampInt(value, 0, 8))); }
void Pad::setLoop(bool on) { node.setChildText("Loop", flagText(on)); }
void Pad::setTempoSync(bool on) { node.setChildText("TempoSync", flagText(on)); }
void Pad::setDynamics(bool on) { node.setChildText("Dynamics", flagText(on)); }
void Pad::setReverse(bool on) { node.setChildText("Reverse", flagText(on)); }
// A pad without VoiceAsgn reads as poly, so turning poly off needs an explicit "0".
void Pad::setIsPoly(bool on) { node.setChildText("VoiceAsgn", flagText(on)); }
// This setter and the next two store the number unclamped; settingRule gives the same three
// elements the form asRead, so copying treats them alike.
void Pad::setTriggerType(std::int64_t value) { node.setChildText("TrigType", decimal(value)); }
void Pad::setOutputAssign(std::int64_t value) { node.setChildText("OutAsgn", decimal(value)); }
void Pad::setMidiChannel(std::int64_t value) { node.setChildText("PadMidiCh", decimal(value)); }
void Pad::setNoteNumber(std::int64_t value) { node.setChildText("NoteNum", decimal(clampInt(value, 0, 127))); }

namespace {

// How one copyable setting is stored: its element, read default and the bounds it is clamped
// to; a flag is written as "1" or "0", a setting without bounds as read.
struct SettingRule {
    // Views a string literal, so a rule can be returned by value without owning its name.
    std::string_view element;
    // Must equal the default in the matching Pad getter, or copying from a pad that lacks the
    // element would store something other than what that pad reports.
    std::int64_t defaultValue;
    enum class Form { clamped, flag, asRead } form;
    // Read only for the clamped form; the other forms leave both bounds at 0.
    std::int64_t lower = 0;
    std::int64_t upper = 0;
};

SettingRule settingRule(Pad::Setting setting) {
    using Form = SettingRule::Form;
    // There is no default label, so compilers that check enum switches can report a Setting that
    // was added without a rule.
    switch (setting) {
    case Pad::Setting::level: return {"WvLevel", 100, Form::clamped, 0, 100};
    case Pad::Setting::pan: return {"WvPan", 15, Form::clamped, 0, 30};
    case Pad::Setting::muteGroup: return {"MuteGrp", 0, Form::clamped, 0, 8};
    case Pad::Setting::loop: return {"Loop", 0, Form::flag};
    case Pad::Setting::tempoSync: return {"TempoSync", 0, Form::flag};
    case Pad::Setting::dynamics: return {"Dynamics", 0, Form::flag};
    case Pad::Setting::reverse: return {"Reverse", 0, Form::flag};
    case Pad::Setting::isPoly: return {"VoiceAsgn", 1, Form::flag};
    case Pad::Setting::triggerType: return {"TrigType", 0, Form::asRead};
    case Pad::Setting::outputAssign: return {"OutAsgn", 0, Form::asRead};
    case Pad::Setting::midiChannel: return {"PadMidiCh", -1, Form::asRead};
    }
    assert(false && "every setting has a rule");
    return {"WvLevel", 100, Form::clamped, 0, 100};
}

} // namespace

// The value is read before anything is written, so source may be this same pad. A source level of
// 140 is stored as 100, a flag of 5 as "1", and a source without VoiceAsgn writes "1".
void Pad::copy(Setting setting, const Pad& source) {
    const SettingRule rule = settingRule(setting);
    const std::int64_t value = source.node.intValue(rule.element, rule.defaultValue);
    switch (rule.form) {
    case SettingRule::Form::clamped:
        node.setChildText(rule.element, decimal(clampInt(value, rule.lower, rule.upper)));
        return;
    case SettingRule::Form::flag:
        node.setChildText(rule.element, flagText(value != 0));
        return;
    case SettingRule::Form::asRead:
        node.setChildText(rule.element, decimal(value));
        return;
    }
}

double Pad::get(DoubleProperty p) const {
    switch (p) {
    case DoubleProperty::level: return level();
    case DoubleProperty::pan: return pan();
    case DoubleProperty::subLevel: return subLevel();
    case DoubleProperty::subPan: return subPan();
    }
    // Reached only by a value that is not one of the enumerators; the other two overloads end the
    // same way.
    return 0;
}

std::int64_t Pad::get(IntProperty p) const {
    switch (p) {
    case IntProperty::muteGroup: return muteGroup();
    case IntProperty::triggerType: return triggerType();
    case IntProperty::outputAssign: return outputAssign();
    case IntProperty::midiChannel: return midiChannel();
    }
    return 0;
}

bool Pad::get(FlagProperty p) const {
    switch (p) {
    case FlagProperty::loop: return loop();
    case FlagProperty::tempoSync: return tempoSync();
    case FlagProperty::dynamics: return dynamics();
    case FlagProperty::reverse: return reverse();
    }
    return false;
}

// Goes through the named setters so that their truncation and clamping apply here too. A value
// outside the enumerators changes nothing, as in the two overloads below.
void Pad::set(DoubleProperty p, double value) {
    switch (p) {
    case DoubleProperty::level: setLevel(value); return;
    case DoubleProperty::pan: setPan(value); return;
    case DoubleProperty::subLevel: setSubLevel(value); return;
    case DoubleProperty::subPan: setSubPan(value); return;
    }
}

void Pad::set(IntProperty p, std::int64_t value) {
    switch (p) {
    case IntProperty::muteGroup: setMuteGroup(value); return;
    case IntProperty::triggerType: setTriggerType(value); return;
    case IntProperty::outputAssign: setOutputAssign(value); return;
    case IntProperty::midiChannel: setMidiChannel(value); return;
    }
}

void Pad::set(FlagProperty p, bool value) {
    switch (p) {
    case FlagProperty::loop: setLoop(value); return;
    case FlagProperty::tempoSync: setTempoSync(value); return;
    case FlagProperty::dynamics: setDynamics(value); return;
    case FlagProperty::reverse: setReverse(value); return;
    }
}

// The texts match the defaults of the getters, so a reset pad reads like one whose elements are
// absent. NoteNum is not in the list, which is how the note number survives.
void Pad::resetToDefaults() {
    // The order matters: elements missing from the PadPrm are appended in this order.
    static constexpr std::pair<const char*, const char*> kDefaults[] = {
        {"Wv", "-1"},        {"SubWv", "-1"},    {"WvLevel", "100"}, {"WvPan", "15"},
        {"MuteGrp", "0"},    {"Loop", "0"},      {"TempoSync", "0"}, {"Dynamics", "0"},
        {"Reverse", "0"},    {"VoiceAsgn", "1"}, {"TrigType", "0"},  {"OutAsgn", "0"},
        {"PadMidiCh", "-1"}, {"SubWvLevel", "100"}, {"SubWvPan", "15"},
    };
    for (const auto& [name, text] : kDefaults)
        node.setChildText(name, text);
}

std::string Pad::noteName(std::int64_t n) {
    // Besides giving plain decimals, this keeps n % 12 from being negative, which would index
    // before the table.
    if (n < 0 || n > 127)
        return decimal(n);
    static constexpr const char* kNames[] = {"C",     "C#/Db", "D",     "D#/Eb", "E",     "F",
                                             "F#/Gb", "G",     "G#/Ab", "A",     "A#/Bb", "B"};
    // Note 61 has 61 % 12 = 1 and 61 / 12 - 1 = 4, giving "C#/Db4"; note 0 gives "C-1" and note
    // 127 gives "G9".
    std::string name = kNames[n % 12] + decimal(n / 12 - 1);
    if (n == 60)
        name += " (middle C)";
    return name;
}

// --- Kit ---

bool Kit::fxSwitch(int unit) const { return node.intValue(fxElement(unit, "Sw"), 0) != 0; }
std::int64_t Kit::fxType(int unit) const { return node.intValue(fxElement(unit, "Type"), 0); }
std::int64_t Kit::fxParam(int unit, int index) const {
    return node.intValue(fxParamElement(unit, index), 0);
}

void Kit::setLevel(double value) { node.setChildText("Level", decimal(truncatedClamp(value, 0, 100))); }

void Kit::setTempo(double bpm) {
    const double tenths = bpm * 10.0;
    // Tests the product, not bpm, so a finite tempo that overflows when multiplied is ignored as
    // well as NaN and infinity. The stored tempo then stays as it was.
    if (!std::isfinite(tenths))
        return;
    // Keep llround defined for absurd inputs; the editor offers 20…300 BPM.
    constexpr double kLimit = 9.0e18;
    // 9.0e18 lies just under the 64-bit maximum of about 9.22e18, so the rounded result fits.
    const double bounded = tenths < -kLimit ? -kLimit : (tenths > kLimit ? kLimit : tenths);
    // Rounds to the nearest tenth, halves away from zero, where levels truncate: 120.25 BPM
    // becomes 1202.5 and is stored as 1203.
    node.setChildText("Tempo", decimal(std::llround(bounded)));
}

void Kit::setFxSwitch(int unit, bool on) { node.setChildText(fxElement(unit, "Sw"), flagText(on)); }
void Kit::setFxType(int unit, std::int64_t type) { node.setChildText(fxElement(unit, "Type"), decimal(type)); }
void Kit::setFxParam(int unit, int index, std::int64_t value) {
    node.setChildText(fxParamElement(unit, index), decimal(value));
}

std::string Kit::oneBasedSlot() const {
    // The largest slot has no successor in 64 bits; its unsigned one is exact.
    if (slot == std::numeric_limits<std::int64_t>::max())
        return std::to_string(static_cast<std::uint64_t>(slot) + 1);
    return std::to_string(slot + 1);
}

std::string Kit::displayNumber() const {
    // As "%03d": at least three characters, the zeros after the sign.
    std::string number = oneBasedSlot();
    // Slot 6 gives "7", which gets two zeros and becomes "007". For slot -6 the text is "-5", and
    // inserting at position 1 gives "-05".
    if (number.size() < 3)
        number.insert(number.front() == '-' ? 1 : 0, 3 - number.size(), '0');
    return number;
}

std::vector<Pad> Kit::pads() const {
    std::vector<Pad> result;
    std::int64_t index = 0;
    // Numbering follows the order of the PadPrm children, so each copy's index can be handed back
    // to replacePads or updatePad.
    for (const SpdNode* child : node.children("PadPrm"))
        result.push_back(Pad{index++, *child});
    return result;
}

std::optional<Pad> Kit::pad(std::int64_t n) const {
    const SpdNode* found = nthPad(node, n);
    if (found == nullptr)
        return std::nullopt;
    return Pad{n, *found};
}

std::int64_t Kit::padCount() const {
    return static_cast<std::int64_t>(node.children("PadPrm").size());
}

// The callback runs only when pad n exists, and at most once per call.
void Kit::updatePad(std::int64_t n, const std::function<void(Pad&)>& change) {
    const SpdNode* current = nthPad(node, n);
    if (current == nullptr)
        return;
    // Both copies are made before the callback runs, so neither depends on the pointer into the
    // tree.
    const Pad before{n, *current};
    Pad after = before;
    change(after);
    if (after == before)
        return;
    // Writes to n, not to after.index, so a callback that alters the index cannot redirect the
    // write to another pad.
    node.replaceChild("PadPrm", n, after.node);
    isDirty = true;
}

void Kit::swapPads(std::int64_t a, std::int64_t b) {
    const SpdNode* padA = nthPad(node, a);
    const SpdNode* padB = nthPad(node, b);
    if (padA == nullptr || padB == nullptr)
        return;
    // Copies taken before either element changes.
    const SpdNode treeA = *padA;
    const SpdNode treeB = *padB;
    // With a equal to b, or with two identical pads, both comparisons find equal trees and the kit
    // stays unmarked.
    if (*nthPad(node, a) != treeB) {
        node.replaceChild("PadPrm", a, treeB);
        isDirty = true;
    }
    // Looks the pad up again because the replacement above may have changed what the earlier
    // pointers refer to.
    if (*nthPad(node, b) != treeA) {
        node.replaceChild("PadPrm", b, treeA);
        isDirty = true;
    }
}

void Kit::setWave(std::int64_t globalIndex, std::int64_t n) {
    updatePad(n, [globalIndex](Pad& pad) { pad.setWave(globalIndex); });
}
// Only Wv is set to -1; the sub wave and the other settings stay, unlike in resetPad.
void Kit::clearWave(std::int64_t n) {
    updatePad(n, [](Pad& pad) { pad.setWave(-1); });
}
void Kit::resetPad(std::int64_t n) {
    updatePad(n, [](Pad& pad) { pad.resetToDefaults(); });
}
void Kit::setPadLevel(std::int64_t n, double value) { setPad(n, Pad::DoubleProperty::level, value); }
void Kit::setPadPan(std::int64_t n, double value) { setPad(n, Pad::DoubleProperty::pan, value); }
void Kit::setPadSubLevel(std::int64_t n, double value) { setPad(n, Pad::DoubleProperty::subLevel, value); }
void Kit::setPadSubPan(std::int64_t n, double value) { setPad(n, Pad::DoubleProperty::subPan, value); }
// The pad index comes last here, as in setWave and setIsPoly, but first in the setPad family. Both
// arguments are 64-bit integers, so swapping them would still compile.
void Kit::setNoteNumber(std::int64_t note, std::int64_t n) {
    updatePad(n, [note](Pad& pad) { pad.setNoteNumber(note); });
}
void Kit::setIsPoly(bool on, std::int64_t n) {
    updatePad(n, [on](Pad& pad) { pad.setIsPoly(on); });
}
// The enum type of p picks the overload, and Pad::set then applies the limits of that property.
void Kit::setPad(std::int64_t n, Pad::DoubleProperty p, double value) {
    updatePad(n, [p, value](Pad& pad) { pad.set(p, value); });
}
void Kit::setPad(std::int64_t n, Pad::IntProperty p, std::int64_t value) {
    updatePad(n, [p, value](Pad& pad) { pad.set(p, value); });
}
void Kit::setPad(std::int64_t n, Pad::FlagProperty p, bool value) {
    updatePad(n, [p, value](Pad& pad) { pad.set(p, value); });
}

// Each pad goes to the position in its own index, not its place in the vector; if two share an
// index, the later one wins.
void Kit::replacePads(const std::vector<Pad>& pads) {
    // replaceChild skips an index that has no PadPrm.
    for (const Pad& pad : pads)
        node.replaceChild("PadPrm", pad.index, pad.node);
}

} // namespace padwright
