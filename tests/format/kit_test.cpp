/*
 * Checks how kits and their pads read and write settings as child elements of a document tree.
 * Most tests parse a short text, change it through a setter and compare either one element or the
 * whole serialised result. Reading falls back to a default when an element is missing or not a
 * number, while writing truncates, and clamps where the setting has a limit. Pad changes made
 * through the kit's setters mark it dirty only if something really changed; the tempo setter and
 * the bulk pad replacement leave that flag to the caller.
 */
#include "format/kit.h"

#include "format/spd_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace padwright {
namespace {

// The kit starts clean, so a dirty flag seen later comes from the test's own change.
Kit kitFrom(std::string_view text, std::int64_t slot = 0) {
    return Kit{slot, SpdDocument::parse(text).root, false};
}

// The kit written back as its file would be.
std::string written(const Kit& kit) { return SpdDocument{kit.node, "\n", "\n"}.serialize(); }

// The text of one pad element, or "<missing>".
std::string padValue(const Kit& kit, std::int64_t n, std::string_view element) {
    // The list is kept in a local because the child pointer below points into it; the text is
    // copied out before the list goes away. A bad index and an absent element give different
    // markers, and neither can be mistaken for a stored number.
    const std::vector<Pad> pads = kit.pads();
    if (n < 0 || n >= static_cast<std::int64_t>(pads.size()))
        return "<no pad>";
    const SpdNode* child = pads[static_cast<std::size_t>(n)].node.child(element);
    return child ? std::string(child->text()) : "<missing>";
}

// The body goes between the tags unchanged, so the caller supplies the line breaks and tabs inside
// a pad.
std::string repeatedPads(int count, std::string_view body) {
    std::string text = "<Kit>\n";
    for (int i = 0; i < count; ++i)
        text += "\t<PadPrm>" + std::string(body) + "</PadPrm>\n";
    return text + "</Kit>\n";
}

// A 15-pad kit whose pads each hold a level of 80 and note 38.
Kit deviceKit() {
    // Level 80 and note 38 differ from the defaults of 100 and 60, so a lost element shows up as a
    // changed value.
    return kitFrom(repeatedPads(15, "\n\t\t<Wv>101</Wv>\n\t\t<WvLevel>80</WvLevel>\n\t\t<NoteNum>38</NoteNum>\n\t"));
}

TEST(PadTest, MissingElementsReadAsDefaults) {
    // With no elements at all, -1 stands for no sample, and pan reads 15, the middle of its range
    // of 0 to 30.
    const Pad pad{0, SpdNode::container("PadPrm")};
    EXPECT_EQ(pad.wave(), -1);
    EXPECT_EQ(pad.subWave(), -1);
    EXPECT_EQ(pad.level(), 100.0);
    EXPECT_EQ(pad.pan(), 15.0);
    EXPECT_EQ(pad.subLevel(), 100.0);
    EXPECT_EQ(pad.subPan(), 15.0);
    EXPECT_EQ(pad.muteGroup(), 0);
    EXPECT_FALSE(pad.loop());
    EXPECT_FALSE(pad.tempoSync());
    EXPECT_FALSE(pad.dynamics());
    EXPECT_FALSE(pad.reverse());
    // This is the one flag that is on when its element is missing.
    EXPECT_TRUE(pad.isPoly());
    EXPECT_EQ(pad.triggerType(), 0);
    EXPECT_EQ(pad.outputAssign(), 0);
    EXPECT_EQ(pad.midiChannel(), -1);
    EXPECT_EQ(pad.noteNumber(), 60);
}

TEST(PadTest, FlagsAreOnForAnyNonZeroValue) {
    const Kit kit = kitFrom("<Kit><PadPrm><Loop>2</Loop><TempoSync>-1</TempoSync><Dynamics>0</Dynamics>"
                            "<Reverse>x</Reverse><VoiceAsgn>0</VoiceAsgn></PadPrm>"
                            "<PadPrm><VoiceAsgn>7</VoiceAsgn></PadPrm><PadPrm/></Kit>");
    const std::vector<Pad> pads = kit.pads();
    ASSERT_EQ(pads.size(), 3u);
    EXPECT_TRUE(pads[0].loop());
    EXPECT_TRUE(pads[0].tempoSync());
    EXPECT_FALSE(pads[0].dynamics());
    EXPECT_FALSE(pads[0].reverse()) << "a non-numeric value reads as the default";
    EXPECT_FALSE(pads[0].isPoly());
    EXPECT_TRUE(pads[1].isPoly());
    EXPECT_TRUE(pads[2].isPoly()) << "a missing VoiceAsgn reads as poly";
}

TEST(PadTest, StoredValuesReadBack) {
    // All values differ from the defaults and from each other, so a getter that reads the wrong
    // element, or none, fails.
    const Kit kit = kitFrom("<Kit><PadPrm><Wv>307</Wv><SubWv>12</SubWv><WvLevel>42</WvLevel><WvPan>0</WvPan>"
                            "<SubWvLevel>7</SubWvLevel><SubWvPan>30</SubWvPan><MuteGrp>3</MuteGrp>"
                            "<TrigType>1</TrigType><OutAsgn>4</OutAsgn><PadMidiCh>16</PadMidiCh>"
                            "<NoteNum>38</NoteNum></PadPrm></Kit>");
    const Pad pad = kit.pads().at(0);
    EXPECT_EQ(pad.wave(), 307);
    EXPECT_EQ(pad.subWave(), 12);
    EXPECT_EQ(pad.level(), 42.0);
    EXPECT_EQ(pad.pan(), 0.0);
    EXPECT_EQ(pad.subLevel(), 7.0);
    EXPECT_EQ(pad.subPan(), 30.0);
    EXPECT_EQ(pad.muteGroup(), 3);
    EXPECT_EQ(pad.triggerType(), 1);
    EXPECT_EQ(pad.outputAssign(), 4);
    EXPECT_EQ(pad.midiChannel(), 16);
    EXPECT_EQ(pad.noteNumber(), 38);
}

TEST(KitTest, LevelAndPanSettersTruncateThenClamp) {
    struct Case {
        void (Kit::*setter)(std::int64_t, double);
        const char* element;
        double value;
        const char* expected;
    };
    // The fraction is cut toward zero before the limits apply: 99.9 gives 99, and -0.5 gives 0.
    // The values of 1e300 in size do not fit a 64-bit integer, and converting them directly would
    // be undefined, so the limits must take effect before the conversion.
    const Case cases[] = {
        {&Kit::setPadLevel, "WvLevel", 150.7, "100"},  {&Kit::setPadLevel, "WvLevel", 42.9, "42"},
        {&Kit::setPadLevel, "WvLevel", -3, "0"},       {&Kit::setPadLevel, "WvLevel", 99.9, "99"},
        {&Kit::setPadLevel, "WvLevel", -0.5, "0"},     {&Kit::setPadPan, "WvPan", 31, "30"},
        {&Kit::setPadPan, "WvPan", 14.99, "14"},       {&Kit::setPadPan, "WvPan", -1e300, "0"},
        {&Kit::setPadSubLevel, "SubWvLevel", 100.5, "100"}, {&Kit::setPadSubLevel, "SubWvLevel", 0.9, "0"},
        {&Kit::setPadSubPan, "SubWvPan", 30.9, "30"},  {&Kit::setPadSubPan, "SubWvPan", 1e300, "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + std::to_string(c.value));
        // A fresh kit for each case keeps one write from hiding the failure of the next.
        Kit kit = deviceKit();
        (kit.*c.setter)(4, c.value);
        EXPECT_EQ(padValue(kit, 4, c.element), c.expected);
        // The device kit has no SubWvLevel or SubWvPan, so for those cases this also shows that
        // the element is not created in a neighbouring pad.
        EXPECT_EQ(padValue(kit, 3, c.element), padValue(deviceKit(), 3, c.element)) << "other pads stay";
    }
}

TEST(KitTest, IntegerSettersClampOnlyWhereTheValueHasALimit) {
    struct Case {
        Pad::IntProperty property;
        const char* element;
        std::int64_t value;
        const char* expected;
    };
    // Only the mute group is limited here, to 0 through 8. Channel, trigger type and output are
    // stored as given, even when negative.
    const Case cases[] = {
        {Pad::IntProperty::muteGroup, "MuteGrp", 9, "8"},       {Pad::IntProperty::muteGroup, "MuteGrp", -2, "0"},
        {Pad::IntProperty::muteGroup, "MuteGrp", 5, "5"},       {Pad::IntProperty::midiChannel, "PadMidiCh", 17, "17"},
        {Pad::IntProperty::midiChannel, "PadMidiCh", -1, "-1"}, {Pad::IntProperty::triggerType, "TrigType", 9, "9"},
        {Pad::IntProperty::outputAssign, "OutAsgn", -7, "-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        Kit kit = deviceKit();
        kit.setPad(2, c.property, c.value);
        EXPECT_EQ(padValue(kit, 2, c.element), c.expected);
    }

    Kit kit = deviceKit();
    // The note and sample setters take the value first and the pad second, while setPad and the
    // level and pan setters take the pad first. Both arguments are integers, so swapping them
    // still compiles.
    kit.setNoteNumber(200, 0);
    EXPECT_EQ(padValue(kit, 0, "NoteNum"), "127");
    kit.setNoteNumber(-4, 1);
    EXPECT_EQ(padValue(kit, 1, "NoteNum"), "0");
    kit.setWave(-12345, 2);
    EXPECT_EQ(padValue(kit, 2, "Wv"), "-12345") << "the sample index is not clamped";
}

TEST(KitTest, FlagSettersWriteOneOrZero) {
    // The device kit has none of these flag elements, so each write has to create one. Turning
    // dynamics off still writes an explicit 0, although a missing element would read the same.
    Kit kit = deviceKit();
    kit.setPad(0, Pad::FlagProperty::loop, true);
    kit.setPad(0, Pad::FlagProperty::tempoSync, true);
    kit.setPad(0, Pad::FlagProperty::dynamics, false);
    kit.setPad(0, Pad::FlagProperty::reverse, true);
    kit.setIsPoly(false, 0);
    EXPECT_EQ(padValue(kit, 0, "Loop"), "1");
    EXPECT_EQ(padValue(kit, 0, "TempoSync"), "1");
    EXPECT_EQ(padValue(kit, 0, "Dynamics"), "0");
    EXPECT_EQ(padValue(kit, 0, "Reverse"), "1");
    EXPECT_EQ(padValue(kit, 0, "VoiceAsgn"), "0");
    EXPECT_TRUE(kit.pads()[0].get(Pad::FlagProperty::reverse));
    EXPECT_FALSE(kit.pads()[0].isPoly());
}

TEST(KitTest, WritingTheStoredValueChangesNothing) {
    // Both starting states are tried because a write without effect must neither set the flag nor
    // clear it.
    for (bool dirtyBefore : {false, true}) {
        Kit kit = deviceKit();
        kit.isDirty = dirtyBefore;
        const Kit before = kit;
        kit.setWave(101, 3);
        kit.setPadLevel(3, 80.6); // truncates to the stored 80
        kit.setNoteNumber(38, 3);
        // The callback does run and calls a setter here; it is the unchanged result that keeps the
        // kit as it was.
        kit.updatePad(3, [](Pad& pad) { pad.setWave(101); });
        EXPECT_EQ(kit, before);
        EXPECT_EQ(kit.isDirty, dirtyBefore);
    }
}

TEST(KitTest, ChangeIsWrittenIntoThePadKeepingItsLayout) {
    // The mix of tabs and spaces is deliberate: only the 2 in the second pad may become 205, and
    // the rest must come back exactly as it was read. The last line break is added by the helper,
    // not by the change.
    Kit kit = kitFrom("<Kit>\n\t<Level>90</Level>\n  <PadPrm>\n    <Wv>1</Wv>\n  </PadPrm>\n"
                      "  <PadPrm>\n    <Wv>2</Wv>\n  </PadPrm>\n</Kit>");
    kit.setWave(205, 1);
    EXPECT_TRUE(kit.isDirty);
    EXPECT_EQ(written(kit), "<Kit>\n\t<Level>90</Level>\n  <PadPrm>\n    <Wv>1</Wv>\n  </PadPrm>\n"
                            "  <PadPrm>\n    <Wv>205</Wv>\n  </PadPrm>\n</Kit>\n");
}

TEST(KitTest, MissingElementIsAppendedAtTheEndOfThePad) {
    Kit kit = kitFrom("<Kit>\n\t<PadPrm>\n\t\t<WvLevel>80</WvLevel>\n\t</PadPrm>\n</Kit>");
    // Clearing stores -1 instead of removing the element, so a pad without one gains it, on a line
    // of its own before the closing tag.
    kit.clearWave(0);
    EXPECT_TRUE(kit.isDirty);
    EXPECT_EQ(written(kit), "<Kit>\n\t<PadPrm>\n\t\t<WvLevel>80</WvLevel>\n\t\t<Wv>-1</Wv>\n\t</PadPrm>\n</Kit>\n");
}

TEST(KitTest, PadIndexOutOfRangeChangesNothing) {
    // With 15 pads the last valid index is 14, so 15 is the first one past the end. The largest
    // 64-bit value catches an index that is narrowed or added to before it is checked.
    for (std::int64_t n : {std::int64_t{-1}, std::int64_t{15}, std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(n);
        Kit kit = deviceKit();
        const Kit before = kit;
        kit.setWave(5, n);
        kit.clearWave(n);
        kit.resetPad(n);
        kit.setPadLevel(n, 1);
        kit.setPadPan(n, 1);
        kit.setPadSubLevel(n, 1);
        kit.setPadSubPan(n, 1);
        kit.setNoteNumber(1, n);
        kit.setIsPoly(false, n);
        kit.setPad(n, Pad::IntProperty::muteGroup, 2);
        kit.setPad(n, Pad::FlagProperty::loop, true);
        bool called = false;
        // The callback must not run at all, since there is no pad to hand it.
        kit.updatePad(n, [&](Pad&) { called = true; });
        EXPECT_FALSE(called);
        EXPECT_EQ(kit, before);
        EXPECT_FALSE(kit.isDirty);
    }
}

TEST(KitTest, UpdatePadAppliesSeveralChangesAsOne) {
    Kit kit = deviceKit();
    // All three changes are made on one pad object and reach the kit together when the callback
    // returns.
    kit.updatePad(6, [](Pad& pad) {
        pad.setLevel(50);
        pad.setLoop(true);
        pad.setMidiChannel(10);
    });
    EXPECT_TRUE(kit.isDirty);
    const Pad pad = kit.pads()[6];
    EXPECT_EQ(pad.index, 6);
    EXPECT_EQ(pad.level(), 50.0);
    EXPECT_TRUE(pad.loop());
    EXPECT_EQ(pad.midiChannel(), 10);
}

// Here the pad element is the root of its own document, with no kit around it.
Pad padFrom(std::string_view body) {
    return Pad{0, SpdDocument::parse("<PadPrm>" + std::string(body) + "</PadPrm>").root};
}

TEST(PadTest, CopyReadsWithTheDefaultAndWritesWithTheClamp) {
    struct Case {
        Pad::Setting setting;
        std::string_view source;
        std::string_view element;
        std::string_view written;
    };
    // Copying goes through the reading rules and then the writing rules, so the source text is not
    // carried over as it stands. Loop 5 is read as on and written as 1, a mute group of 12 becomes
    // 8, and "x" reads as off and is written as 0. An absent source element still writes its
    // default, such as 100 for the level. Channel 99 has no limit and stays 99.
    const Case cases[] = {
        {Pad::Setting::level, "<WvLevel>150</WvLevel>", "WvLevel", "100"},
        {Pad::Setting::level, "<WvLevel>-4</WvLevel>", "WvLevel", "0"},
        {Pad::Setting::level, "", "WvLevel", "100"},
        {Pad::Setting::pan, "", "WvPan", "15"},
        {Pad::Setting::pan, "<WvPan>31</WvPan>", "WvPan", "30"},
        {Pad::Setting::muteGroup, "<MuteGrp>-3</MuteGrp>", "MuteGrp", "0"},
        {Pad::Setting::muteGroup, "<MuteGrp>12</MuteGrp>", "MuteGrp", "8"},
        {Pad::Setting::loop, "<Loop>5</Loop>", "Loop", "1"},
        {Pad::Setting::tempoSync, "<TempoSync>0</TempoSync>", "TempoSync", "0"},
        {Pad::Setting::dynamics, "<Dynamics>-1</Dynamics>", "Dynamics", "1"},
        {Pad::Setting::reverse, "<Reverse>x</Reverse>", "Reverse", "0"},
        {Pad::Setting::isPoly, "", "VoiceAsgn", "1"},
        {Pad::Setting::isPoly, "<VoiceAsgn>0</VoiceAsgn>", "VoiceAsgn", "0"},
        {Pad::Setting::triggerType, "<TrigType>7</TrigType>", "TrigType", "7"},
        {Pad::Setting::outputAssign, "<OutAsgn>-2</OutAsgn>", "OutAsgn", "-2"},
        {Pad::Setting::midiChannel, "<PadMidiCh>99</PadMidiCh>", "PadMidiCh", "99"},
        {Pad::Setting::midiChannel, "", "PadMidiCh", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " from \"" + std::string(c.source) + "\"");
        // The target starts empty, so whatever it holds afterwards was written by the copy.
        Pad target = padFrom("");
        target.copy(c.setting, padFrom(c.source));
        const SpdNode* child = target.node.child(c.element);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->text(), c.written);
        EXPECT_EQ(target.node.nodes().size(), 1u) << "only the setting's own element is written";
    }
}

TEST(PadTest, CopyKeepsTheTargetsElementInPlaceAndLeavesTheRestAlone) {
    Pad target = padFrom("\n\t\t<Wv>3</Wv>\n\t\t<WvPan>2</WvPan>\n\t\t<NoteNum>38</NoteNum>\n\t");
    const Pad source = padFrom("<Wv>9</Wv><SubWv>4</SubWv><WvPan>20</WvPan><NoteNum>40</NoteNum>");
    target.copy(Pad::Setting::pan, source);
    // Neither pad has a level, so the default of 100 is read from the source and appended to the
    // target.
    target.copy(Pad::Setting::level, source);
    const SpdDocument document{target.node, "\n", ""};
    // Pan changes where it stands, and the sample and note keep the target's values. The appended
    // level is indented by one tab, although its siblings have two; in the kit test above, where
    // the pad lies one level deeper, an appended element gets two.
    EXPECT_EQ(document.serialize(),
              "<PadPrm>\n\t\t<Wv>3</Wv>\n\t\t<WvPan>20</WvPan>\n\t\t<NoteNum>38</NoteNum>\n"
              "\t<WvLevel>100</WvLevel>\n\t</PadPrm>");
}

TEST(PadTest, ResetOnAnEmptyPadAppendsTheFifteenDefaultsInOrder) {
    Pad pad{0, SpdNode::container("PadPrm")};
    pad.resetToDefaults();
    // The order is part of the check: the sub level and sub pan come last, not beside the main
    // ones. The note is not among the defaults, so a reset does not create it.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Wv", "-1"},      {"SubWv", "-1"},     {"WvLevel", "100"},    {"WvPan", "15"},  {"MuteGrp", "0"},
        {"Loop", "0"},     {"TempoSync", "0"},  {"Dynamics", "0"},     {"Reverse", "0"}, {"VoiceAsgn", "1"},
        {"TrigType", "0"}, {"OutAsgn", "0"},    {"PadMidiCh", "-1"},   {"SubWvLevel", "100"},
        {"SubWvPan", "15"},
    };
    std::vector<std::pair<std::string, std::string>> actual;
    for (const SpdNode& child : pad.node.nodes())
        actual.emplace_back(child.name(), child.text());
    EXPECT_EQ(actual, expected);
}

TEST(PadTest, ResetKeepsTheNoteAndUnknownElements) {
    // The elements are out of the default order, and one is unknown, to show that a reset neither
    // sorts nor removes anything.
    Kit kit = kitFrom("<Kit><PadPrm><NoteNum>38</NoteNum><Wv>12</Wv><Extra>9</Extra><Loop>1</Loop>"
                      "<WvPan>3</WvPan></PadPrm></Kit>");
    kit.resetPad(0);
    EXPECT_TRUE(kit.isDirty);
    const Pad pad = kit.pads()[0];
    EXPECT_EQ(pad.noteNumber(), 38);
    EXPECT_EQ(pad.wave(), -1);
    EXPECT_FALSE(pad.loop());
    EXPECT_EQ(pad.pan(), 15.0);
    ASSERT_NE(pad.node.child("Extra"), nullptr);
    EXPECT_EQ(pad.node.child("Extra")->text(), "9");
    // Existing elements are rewritten in place, missing ones follow.
    EXPECT_EQ(pad.node.nodes()[0].name(), "NoteNum");
    EXPECT_EQ(pad.node.nodes()[1].name(), "Wv");
    // The pad had five elements, at indexes 0 to 4, so index 5 is the first one appended. Wv
    // already exists, which makes SubWv the first default still missing.
    EXPECT_EQ(pad.node.nodes()[5].name(), "SubWv");
}

TEST(KitTest, ResettingADefaultPadLeavesTheKitClean) {
    // The first reset fills an empty pad and so makes the kit dirty. The flag is then cleared by
    // hand, and the second reset finds every default already stored and must change nothing.
    Kit kit{0, SpdNode::container("Kit", {SpdNode::container("PadPrm")})};
    kit.resetPad(0);
    ASSERT_TRUE(kit.isDirty);
    kit.isDirty = false;
    const Kit before = kit;
    kit.resetPad(0);
    EXPECT_EQ(kit, before);
    EXPECT_FALSE(kit.isDirty);
}

TEST(PadTest, NoteNames) {
    // The octave is the number divided by 12, less one, and the remainder picks the note. For 127
    // that is 10 with remainder 7, hence G9. Numbers outside 0 to 127 come back as plain digits.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "C-1"},   {59, "B3"},   {60, "C4 (middle C)"}, {61, "C#/Db4"}, {70, "A#/Bb4"},
        {127, "G9"},  {128, "128"}, {-1, "-1"},           {11, "B-1"},    {12, "C0"},
    };
    for (const auto& [n, name] : cases)
        EXPECT_EQ(Pad::noteName(n), name) << n;
}

TEST(KitTest, TempoIsStoredInTenthsRoundingHalvesAwayFromZero) {
    // 20.25 is 202.5 tenths and rounds to 203, and -20.25 mirrors it as -203. The negative case
    // also shows that this setter applies no lower limit.
    const std::pair<double, const char*> cases[] = {
        {20.25, "203"}, {120, "1200"}, {20.24, "202"}, {300, "3000"}, {-20.25, "-203"}, {99.96, "1000"},
    };
    for (const auto& [bpm, expected] : cases) {
        Kit kit = deviceKit();
        kit.setTempo(bpm);
        ASSERT_NE(kit.node.child("Tempo"), nullptr);
        EXPECT_EQ(kit.node.child("Tempo")->text(), expected) << bpm;
        EXPECT_FALSE(kit.isDirty) << "the caller decides about isDirty";
    }
    // Reading divides by ten, so 1205 gives 120.5; a kit without the element reads as 120.
    EXPECT_EQ(kitFrom("<Kit><Tempo>1205</Tempo></Kit>").tempo(), 120.5);
    EXPECT_EQ(kitFrom("<Kit/>").tempo(), 120.0);
}

TEST(KitTest, KitLevelTruncatesAndClamps) {
    // Unlike the tempo, the level is cut and not rounded, so 55.5 gives 55, and it is held within
    // 0 to 100.
    const std::pair<double, const char*> cases[] = {{100.9, "100"}, {55.5, "55"}, {-1, "0"}, {250, "100"}};
    for (const auto& [value, expected] : cases) {
        Kit kit = kitFrom("<Kit><Level>70</Level></Kit>");
        kit.setLevel(value);
        EXPECT_EQ(kit.node.child("Level")->text(), expected) << value;
    }
    EXPECT_EQ(kitFrom("<Kit/>").level(), 100);
}

TEST(KitTest, EffectElementsPerUnit) {
    // Effect units count from 1, and parameters from 0. A switch value of 2 counts as on, and a
    // missing type or parameter reads as 0.
    Kit kit = kitFrom("<Kit><Fx1Sw>2</Fx1Sw><Fx1Type>15</Fx1Type><Fx2Prm3>-60</Fx2Prm3></Kit>");
    EXPECT_TRUE(kit.fxSwitch(1));
    EXPECT_FALSE(kit.fxSwitch(2));
    EXPECT_EQ(kit.fxType(1), 15);
    EXPECT_EQ(kit.fxType(2), 0);
    EXPECT_EQ(kit.fxParam(2, 3), -60);
    EXPECT_EQ(kit.fxParam(1, 3), 0);

    kit.setFxSwitch(2, true);
    kit.setFxType(2, 13);
    kit.setFxParam(2, 0, -48);
    // Parameter numbers go into the element name without padding, so index 13 of unit 1 becomes
    // Fx1Prm13.
    kit.setFxParam(1, 13, 100);
    EXPECT_EQ(kit.node.child("Fx2Sw")->text(), "1");
    EXPECT_EQ(kit.node.child("Fx2Type")->text(), "13");
    EXPECT_EQ(kit.node.child("Fx2Prm0")->text(), "-48");
    EXPECT_EQ(kit.node.child("Fx1Prm13")->text(), "100");
    // The stored 2 is replaced by 0 in the existing element.
    kit.setFxSwitch(1, false);
    EXPECT_EQ(kit.node.child("Fx1Sw")->text(), "0");
}

TEST(KitTest, DisplayNumberIsSlotPlusOneWithThreeDigits) {
    // Three digits is a minimum width: slot 999 gives "1000" uncut. A minus sign counts toward the
    // width, so slot -5 becomes -4 and reads "-04".
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "001"}, {41, "042"}, {998, "999"}, {999, "1000"}, {-1, "000"}, {-5, "-04"},
        // The largest slot a file name gives: its successor does not fit 64 bits.
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775808"}};
    for (const auto& [slot, text] : cases)
        EXPECT_EQ(kitFrom("<Kit/>", slot).displayNumber(), text);
}

TEST(KitTest, PadsAreThePadPrmChildrenInOrder) {
    // Names are matched with case, so the lowercase element is no pad. Other children do not use
    // up an index: the second pad is the fourth child but has index 1.
    const Kit kit = kitFrom("<Kit><Nm0>75</Nm0><PadPrm><Wv>1</Wv></PadPrm><Level>3</Level>"
                            "<PadPrm><Wv>2</Wv></PadPrm><padprm/></Kit>");
    const std::vector<Pad> pads = kit.pads();
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_EQ(kit.padCount(), 2);
    EXPECT_EQ(pads[0].index, 0);
    EXPECT_EQ(pads[0].wave(), 1);
    EXPECT_EQ(pads[1].index, 1);
    EXPECT_EQ(pads[1].wave(), 2);
    EXPECT_TRUE(kitFrom("<Kit><Level>3</Level></Kit>").pads().empty());
    EXPECT_TRUE(kitFrom("<Kit>text</Kit>").pads().empty());
    for (std::int64_t n : {0, 1})
        EXPECT_EQ(kit.pad(n), pads[static_cast<std::size_t>(n)]) << "pad " << n;
    // A single lookup reports a bad index as an empty optional, where the setters silently do
    // nothing.
    EXPECT_EQ(kit.pad(2), std::nullopt);
    EXPECT_EQ(kit.pad(-1), std::nullopt);
}

TEST(KitTest, ReplacePadsWritesWithoutComparingAndSkipsMissingIndexes) {
    Kit kit = deviceKit();
    std::vector<Pad> pads = kit.pads();
    Pad first = pads[0];
    first.setLevel(10);
    // Index 15 is one past the last pad. It must be skipped, not appended, and must not stop the
    // pad listed after it from being written.
    Pad missing{15, SpdNode::container("PadPrm")};
    missing.setLevel(1);
    Pad last = pads[14];
    last.setWave(999);
    kit.replacePads({first, missing, last});
    // The flag stays clear even though two pads changed, so the caller has to set it.
    EXPECT_FALSE(kit.isDirty);
    EXPECT_EQ(kit.padCount(), 15);
    EXPECT_EQ(padValue(kit, 0, "WvLevel"), "10");
    EXPECT_EQ(padValue(kit, 14, "Wv"), "999");
    EXPECT_EQ(padValue(kit, 7, "WvLevel"), "80");
}

TEST(KitTest, NameAndSubtitleUseTheirOwnLengths) {
    // The name keeps 8 characters and the subtitle 16. The cut falls right after a space in the
    // subtitle, and that space is still there when it is read back.
    Kit kit = kitFrom("<Kit/>");
    kit.setName("Rock Kit 123");
    kit.setSubName("A subtitle that is too long");
    EXPECT_EQ(kit.name(), "Rock Kit");
    EXPECT_EQ(kit.subName(), "A subtitle that ");
}

TEST(TruncatedClampTest, NotANumberGivesTheLowerBound) {
    // A value that is not a number fails every ordered comparison, so plain limit checks would let
    // it through to an integer conversion that is undefined. The infinities go to the bound on
    // their own side.
    EXPECT_EQ(truncatedClamp(std::nan(""), 0, 100), 0);
    EXPECT_EQ(truncatedClamp(std::numeric_limits<double>::infinity(), 0, 30), 30);
    EXPECT_EQ(truncatedClamp(-std::numeric_limits<double>::infinity(), 0, 30), 0);
}

} // namespace
} // namespace padwright
