/*
 * Pins the contents of the effect catalogue, where the position of a type and of a parameter is
 * the number a kit stores for it. Counts and chosen entries are compared exactly, then general
 * rules are checked over the whole table, and finally a catalogue bound is written through a kit.
 * Each parameter's kind is a variant of a range, a raw range with a caption, or a list of options,
 * and std::get throws if an entry holds a different kind from the one a test expects.
 */
#include "format/fx_catalog.h"

#include "format/kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

namespace padwright {
namespace {

// Both lookups are bounds-checked, so a wrong index throws instead of reading past the table. The
// result refers to the catalogue entry itself, not to a copy.
const FXParamDef& param(std::size_t type, std::size_t index) { return FXTypeDef::catalog().at(type).params.at(index); }

// Written with escapes so that the test does not share the catalogue's spelling of the dash.
const std::string kEnDash = "\xE2\x80\x93";

TEST(FxCatalogTest, TypesInStoredOrderWithTheirParameterCounts) {
    // The order counts as much as the names: "Thru" must be type 0 and "Slicer" type 20. Moving an
    // entry would change the meaning of type numbers already stored in kits.
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"Thru", 0},        {"Stereo Delay", 8},   {"Sync Delay", 8},  {"Tape Echo", 14},  {"Chorus", 8},
        {"Flanger", 9},     {"Step Flanger", 11},  {"Phaser", 9},      {"Step Phaser", 11}, {"EQ", 11},
        {"Compressor", 6},  {"Filter", 8},         {"Filter + Drive", 4}, {"Isolator", 4}, {"Touch Wah", 7},
        {"Distortion", 6},  {"Ring Modulator", 7}, {"Pitch Shifter", 5}, {"Vibrato", 2},   {"Reverb", 9},
        {"Slicer", 4},
    };
    std::vector<std::pair<std::string, std::size_t>> actual;
    for (const FXTypeDef& type : FXTypeDef::catalog())
        actual.emplace_back(type.name, type.params.size());
    EXPECT_EQ(actual, expected);
}

TEST(FxCatalogTest, ParameterAndOptionListTotals) {
    std::size_t parameters = 0;
    std::size_t withOptions = 0;
    for (const FXTypeDef& type : FXTypeDef::catalog()) {
        parameters += type.params.size();
        for (const FXParamDef& p : type.params)
            withOptions += std::holds_alternative<FXParamDef::Options>(p.kind) ? 1 : 0;
    }
    // 151 is the sum of the counts in the test above, so adding a parameter means changing both.
    // The second total also catches a parameter that changes to or from an option list while the
    // counts stay the same.
    EXPECT_EQ(parameters, 151u);
    EXPECT_EQ(withOptions, 25u);
}

TEST(FxCatalogTest, TapeEchoHasTheMostParameters) {
    std::size_t most = 0;
    for (const FXTypeDef& type : FXTypeDef::catalog())
        most = std::max(most, type.params.size());
    EXPECT_EQ(most, 14u);
    // Type 3 has 14 parameters, so its last one has index 13.
    EXPECT_EQ(FXTypeDef::catalog()[3].params.size(), most);
    EXPECT_EQ(param(3, 13).name, "Level");
    const auto mode = std::get<FXParamDef::Options>(param(3, 0).kind);
    EXPECT_EQ(mode.labels, (std::vector<std::string>{"S", "M", "L", "S+M", "S+L", "M+L", "S+M+L"}));
    // The caption accounts for all 128 stored values: 64 steps left, the centre and 63 steps
    // right.
    EXPECT_EQ(std::get<FXParamDef::Raw>(param(3, 6).kind),
              (FXParamDef::Raw{0, 127, "L64" + kEnDash + "CENTER" + kEnDash + "R63"}));
}

TEST(FxCatalogTest, DistortionTypeHasTwentyFiveOptions) {
    const FXParamDef& type = param(15, 0);
    EXPECT_EQ(type.name, "Type");
    const auto& labels = std::get<FXParamDef::Options>(type.kind).labels;
    // This must stop the test on failure, because the lines below index the labels without a
    // bounds check.
    ASSERT_EQ(labels.size(), 25u);
    EXPECT_EQ(labels[0], "Mid Boost");
    EXPECT_EQ(labels[13], "RAT");
    EXPECT_EQ(labels[22], "'60s Fuzz");
    EXPECT_EQ(labels[24], "Muff Fuzz");
    EXPECT_EQ(std::get<FXParamDef::Range>(param(15, 1).kind), (FXParamDef::Range{0, 120, ""}));
    EXPECT_EQ(std::get<FXParamDef::Raw>(param(15, 5).kind),
              (FXParamDef::Raw{0, 127, "D100:0W" + kEnDash + "D0:100W"}));
}

TEST(FxCatalogTest, ExactEntries) {
    // Types 14 and 16 both have a "Polarity" parameter, but with the labels in opposite order, so
    // the two cannot share one list.
    const struct {
        std::size_t type, index;
        const char* name;
        FXParamDef::Kind kind;
    } cases[] = {
        {1, 1, "Time", FXParamDef::Range{0, 1300, "ms"}},
        {1, 4, "Low Cut", FXParamDef::Raw{0, 127, "FLAT" + kEnDash + "800 Hz"}},
        {1, 5, "High Cut", FXParamDef::Raw{0, 127, "700 Hz" + kEnDash + "FLAT"}},
        {1, 6, "Effect Level", FXParamDef::Range{0, 100, ""}},
        {2, 1, "Time (tempo)", FXParamDef::Raw{0, 127, "Note-synced delay time"}},
        {4, 3, "Pre Delay", FXParamDef::Raw{0, 127, "0.0" + kEnDash + "40.0 ms"}},
        {9, 2, "PKG1 Freq", FXParamDef::Raw{0, 127, "20.0 Hz" + kEnDash + "10.0 kHz"}},
        {9, 3, "PKG1 Q", FXParamDef::Options{{"0.5", "1", "2", "4", "8", "16"}}},
        {9, 10, "Level", FXParamDef::Range{-20, 20, "dB"}},
        {10, 0, "Threshold", FXParamDef::Range{-48, 0, "dB"}},
        {10, 3, "Ratio", FXParamDef::Raw{0, 127, "2:1" + kEnDash + "100:1"}},
        {11, 3, "Slope", FXParamDef::Options{{"-12 dB", "-24 dB", "-36 dB"}}},
        {11, 6, "LFO Wave", FXParamDef::Options{{"Triangle", "Sine", "Saw", "Square"}}},
        {13, 0, "Low", FXParamDef::Range{-60, 4, "dB"}},
        {14, 1, "Polarity", FXParamDef::Options{{"Down", "Up"}}},
        {16, 2, "Polarity", FXParamDef::Options{{"Up", "Down"}}},
        {17, 0, "Pitch", FXParamDef::Range{-24, 24, "semitones"}},
        {17, 2, "Feedback", FXParamDef::Range{0, 100, "%"}},
        {19, 0, "Type", FXParamDef::Options{{"Ambience", "Room", "Hall 1", "Hall 2", "Plate"}}},
        {19, 8, "Gbl Rev Lvl", FXParamDef::Range{0, 100, ""}},
        {20, 0, "Pattern", FXParamDef::Range{0, 15, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(FXTypeDef::catalog().at(c.type).name) + " " + c.name);
        const FXParamDef& p = param(c.type, c.index);
        EXPECT_EQ(p.name, c.name);
        // Variants are equal only if they hold the same alternative, so a range of 0 to 127 does
        // not pass for a raw entry with the same bounds.
        EXPECT_EQ(p.kind, c.kind);
    }
}

TEST(FxCatalogTest, RangesAreOrderedAndOptionListsFilled) {
    for (const FXTypeDef& type : FXTypeDef::catalog()) {
        for (const FXParamDef& p : type.params) {
            SCOPED_TRACE(type.name + " " + p.name);
            // An entry matches just one of these three branches. A further kind added to the
            // variant would pass through unchecked until it gets a branch of its own.
            if (const auto* range = std::get_if<FXParamDef::Range>(&p.kind)) {
                EXPECT_LT(range->lower, range->upper);
            }
            if (const auto* raw = std::get_if<FXParamDef::Raw>(&p.kind)) {
                // Raw entries share one numeric span, so only the caption tells the user what the
                // numbers mean; that is why it may not be empty.
                EXPECT_EQ(raw->lower, 0);
                EXPECT_EQ(raw->upper, 127);
                EXPECT_FALSE(raw->caption.empty());
            }
            if (const auto* options = std::get_if<FXParamDef::Options>(&p.kind)) {
                EXPECT_GE(options->labels.size(), 2u);
            }
        }
    }
}

TEST(FxCatalogTest, NegativeValuesAreStoredWithAMinusSign) {
    // The lower bound here is -60, from the "Low" entry of type 13.
    const auto& low = std::get<FXParamDef::Range>(param(13, 0).kind);
    Kit kit{0, SpdNode::container("Kit")};
    kit.setFxType(1, 13);
    kit.setFxParam(1, 0, low.lower);
    // The element name joins the unit and the parameter index: unit 1, parameter 0. The value is
    // written as it is, with no offset to make it positive.
    EXPECT_EQ(kit.node.child("Fx1Prm0")->text(), "-60");
    EXPECT_EQ(kit.fxParam(1, 0), -60);
}

} // namespace
} // namespace padwright
