/*
 * Builds a read-only table of effect types, each with a name and an ordered list of parameter
 * definitions. Three small builders produce the parameter kinds: a numeric range with an optional
 * unit, a list of labels, and a raw number with a caption. Short helpers on top of them fix the
 * bounds or labels that recur. One function writes out the whole table with these, and the public
 * accessor runs it on the first call and hands out the same constant vector from then on. The
 * table holds definitions only, not the current settings of an effect.
 */
#include "format/fx_catalog.h"

#include <initializer_list>

namespace padwright {
namespace {

// The bounds are stored as given, with no check that lower is below upper. Without a unit the
// string stays empty, as for "Repeat Rate", while "Bass" gives -15, 15 and "dB".
FXParamDef range(std::string name, std::int64_t lower, std::int64_t upper, std::string unit = {}) {
    return {std::move(name), FXParamDef::Range{lower, upper, std::move(unit)}};
}

// Copies each literal into a string of its own and keeps the written order, so a label's position
// follows from the call. The order is particular to each call: "Polarity" is Down, Up in Touch Wah
// but Up, Down in Ring Modulator, so the two lists can't be merged.
FXParamDef options(std::string name, std::initializer_list<const char*> labels) {
    return {std::move(name), FXParamDef::Options{std::vector<std::string>(labels.begin(), labels.end())}};
}

// For parameters whose number is not the quantity a reader expects. The caption describes the span
// in words and nothing here converts between the two: "Low Cut" runs from 0 to 127 beside
// "FLAT–800 Hz", with no frequency given for the steps between.
FXParamDef raw(std::string name, std::int64_t lower, std::int64_t upper, std::string caption) {
    return {std::move(name), FXParamDef::Raw{lower, upper, std::move(caption)}};
}

// Captions and option lists that several types share.
constexpr const char* kLowCutCaption = "FLAT–800 Hz";
// FLAT stands at the upper end here, but at the lower end in the low cut caption, so the two can't
// be swapped.
constexpr const char* kHighCutCaption = "700 Hz–FLAT";
constexpr const char* kPeakFreqCaption = "20.0 Hz–10.0 kHz";
// Shared by the three head pans of Tape Echo.
constexpr const char* kHeadPanCaption = "L64–CENTER–R63";
constexpr const char* kBalanceCaption = "D100:0W–D0:100W";

// Carries no unit, and serves rates and depths as well as levels.
FXParamDef level100(std::string name) { return range(std::move(name), 0, 100); }
// Off comes first, so it has position 0 and On position 1.
FXParamDef offOn(std::string name) { return options(std::move(name), {"Off", "On"}); }
// Used by both Stereo Delay and Sync Delay; a changed label shows up in both.
FXParamDef delayType() { return options("Type", {"Normal", "Pan"}); }
FXParamDef phaserType() { return options("Type", {"4 Stage", "8 Stage", "12 Stage"}); }
// The position is not the Q itself: "4" stands at position 3 and "16" at position 5.
FXParamDef peakQ(std::string name) { return options(std::move(name), {"0.5", "1", "2", "4", "8", "16"}); }
// Only for gains that run evenly to 20 dB either way; the ±15 dB and -60 to 4 dB gains below spell
// out their bounds with range().
FXParamDef gain20(std::string name) { return range(std::move(name), -20, 20, "dB"); }

// Order matters at both levels: inserting or moving an entry shifts the index of those after it,
// so Thru is 0, Stereo Delay 1 and Sync Delay 2. Thru has an empty parameter list, which code
// walking the table must accept. A parameter name means something only within its type: "Feedback"
// ends at 99 in the delays but at 100 in Pitch Shifter, and "Resonance" ends at 100 in Flanger but
// at 127 in Filter.
std::vector<FXTypeDef> buildCatalog() {
    return {
        {"Thru", {}},
        {"Stereo Delay",
         {delayType(), range("Time", 0, 1300, "ms"), range("Tap Time", 0, 100, "%"),
          range("Feedback", 0, 99, "%"), raw("Low Cut", 0, 127, kLowCutCaption),
          raw("High Cut", 0, 127, kHighCutCaption), level100("Effect Level"), level100("Direct Level")}},
        {"Sync Delay",
         {delayType(), raw("Time (tempo)", 0, 127, "Note-synced delay time"), range("Tap Time", 0, 100, "%"),
          range("Feedback", 0, 99, "%"), raw("Low Cut", 0, 127, kLowCutCaption),
          raw("High Cut", 0, 127, kHighCutCaption), level100("Effect Level"), level100("Direct Level")}},
        {"Tape Echo",
         {options("Mode", {"S", "M", "L", "S+M", "S+L", "M+L", "S+M+L"}), range("Repeat Rate", 0, 127),
          range("Intensity", 0, 127), range("Bass", -15, 15, "dB"), range("Treble", -15, 15, "dB"),
          raw("Head S Pan", 0, 127, kHeadPanCaption), raw("Head M Pan", 0, 127, kHeadPanCaption),
          raw("Head L Pan", 0, 127, kHeadPanCaption), range("Tape Dist", 0, 5), range("W/F Rate", 0, 127),
          range("W/F Depth", 0, 127), level100("Echo Level"), level100("Direct Level"), level100("Level")}},
        {"Chorus",
         {options("Mode", {"Mono", "Stereo 1", "Stereo 2"}), level100("Rate"), level100("Depth"),
          raw("Pre Delay", 0, 127, "0.0–40.0 ms"), raw("Low Cut", 0, 127, kLowCutCaption),
          raw("High Cut", 0, 127, kHighCutCaption), level100("Effect Level"), level100("Direct Level")}},
        {"Flanger",
         {offOn("Rate Sync"), level100("Rate"), level100("Depth"), level100("Manual"), level100("Resonance"),
          level100("Separation"), raw("Low Cut", 0, 127, kLowCutCaption), level100("Effect Level"),
          level100("Direct Level")}},
        {"Step Flanger",
         {offOn("Rate Sync"), level100("Rate"), offOn("Step Sync"), level100("Step Rate"), level100("Depth"),
          level100("Manual"), level100("Resonance"), level100("Separation"),
          raw("Low Cut", 0, 127, kLowCutCaption), level100("Effect Level"), level100("Direct Level")}},
        {"Phaser",
         {phaserType(), offOn("Rate Sync"), level100("Rate"), level100("Depth"), level100("Manual"),
          level100("Resonance"), level100("Separation"), level100("Effect Level"), level100("Direct Level")}},
        {"Step Phaser",
         {phaserType(), offOn("Rate Sync"), level100("Rate"), offOn("Step Sync"), level100("Step Rate"),
          level100("Depth"), level100("Manual"), level100("Resonance"), level100("Separation"),
          level100("Effect Level"), level100("Direct Level")}},
        {"EQ",
         {raw("Low Cut Freq", 0, 127, kLowCutCaption), gain20("Low Gain"),
          raw("PKG1 Freq", 0, 127, kPeakFreqCaption), peakQ("PKG1 Q"), gain20("PKG1 Gain"),
          raw("PKG2 Freq", 0, 127, kPeakFreqCaption), peakQ("PKG2 Q"), gain20("PKG2 Gain"), gain20("Hi Gain"),
          raw("Hi Cut Freq", 0, 127, kHighCutCaption), gain20("Level")}},
        {"Compressor",
         {range("Threshold", -48, 0, "dB"), level100("Attack"), range("Release", 0, 99),
          raw("Ratio", 0, 127, "2:1–100:1"), options("Knee", {"Soft", "Hard"}), range("Make Up", 0, 24, "dB")}},
        {"Filter",
         {options("Type", {"Low Pass", "Band Pass", "High Pass"}), range("Cutoff", 0, 127),
          range("Resonance", 0, 127), options("Slope", {"-12 dB", "-24 dB", "-36 dB"}), offOn("Rate Sync"),
          level100("Mod Rate"), options("LFO Wave", {"Triangle", "Sine", "Saw", "Square"}),
          level100("Mod Depth")}},
        {"Filter + Drive",
         {range("Cutoff", 0, 127), range("Resonance", 0, 127), range("Drive", 0, 127), level100("Level")}},
        {"Isolator",
         {range("Low", -60, 4, "dB"), range("Mid", -60, 4, "dB"), range("High", -60, 4, "dB"),
          level100("Level")}},
        {"Touch Wah",
         {options("Mode", {"LPF", "BPF"}), options("Polarity", {"Down", "Up"}), level100("Sens"),
          level100("Frequency"), level100("Peak"), level100("Effect Level"), level100("Direct Level")}},
        {"Distortion",
         {options("Type", {"Mid Boost", "Clean Boost", "Treble Bst", "Blues OD", "Crunch", "Natural OD", "OD-1",
                           "T-Scream", "Turbo OD", "Warm OD", "Distortion", "Mild DS", "Mid DS", "RAT", "Guv DS",
                           "DST+", "Modern DS", "Solid DS", "Stack", "Loud", "Metal Zone", "Lead", "'60s Fuzz",
                           "Oct Fuzz", "Muff Fuzz"}),
          range("Drive", 0, 120), range("Bottom", -50, 50), range("Tone", -50, 50), level100("Effect Level"),
          raw("Balance", 0, 127, kBalanceCaption)}},
        {"Ring Modulator",
         {range("Frequency", 0, 127), range("Sens", 0, 127), options("Polarity", {"Up", "Down"}),
          range("Low Gain", -15, 15, "dB"), range("High Gain", -15, 15, "dB"),
          raw("Balance", 0, 127, kBalanceCaption), level100("Level")}},
        {"Pitch Shifter",
         {range("Pitch", -24, 24, "semitones"), range("Fine", -50, 50), range("Feedback", 0, 100, "%"),
          level100("Effect Level"), level100("Direct Level")}},
        {"Vibrato", {level100("Rate"), level100("Depth")}},
        {"Reverb",
         {options("Type", {"Ambience", "Room", "Hall 1", "Hall 2", "Plate"}), range("Reverb Time", 0, 99),
          level100("Pre Delay"), raw("Low Cut", 0, 127, kLowCutCaption), raw("High Cut", 0, 127, kHighCutCaption),
          range("Density", 0, 10), level100("Effect Level"), level100("Direct Level"), level100("Gbl Rev Lvl")}},
        {"Slicer", {range("Pattern", 0, 15), offOn("Rate Sync"), level100("Rate"), range("Attack", 0, 127)}},
    };
}

} // namespace

const std::vector<FXTypeDef>& FXTypeDef::catalog() {
    // A function-local static: built once, on first use, safely under concurrent first calls.
    static const std::vector<FXTypeDef> types = buildCatalog();
    // Returned by reference, so calls after the first copy nothing. The vector is const and never
    // grows, so references to its entries stay valid until static objects are destroyed at program
    // exit.
    return types;
}

} // namespace padwright
