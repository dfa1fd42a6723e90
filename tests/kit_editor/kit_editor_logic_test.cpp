// What the kit editor and its pad tiles show and do, as plain functions: no widget is made.
#include "app/palette.h"
#include "kit_editor/kit_editor_view.h"
#include "kit_editor/pad_cell.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace padwright {
namespace {

using Groups = KitEditorView::PadGroups;
using Slot = KitEditorView::PadSlot;

// Slots get consecutive pad indexes counted from the given start: four labels from 9 take 9 to 12.
// Only the local copy of from is advanced.
std::vector<Slot> padSlots(std::int64_t from, const std::vector<QString>& labels) {
    std::vector<Slot> result;
    for (const QString& label : labels)
        result.push_back({from++, label});
    return result;
}

TEST(KitEditorLogicTest, SortsPadsIntoGridTriggerInputsAndFootswitches) {
    // The nine grid pads have indexes 0 to 8 and labels from "1", so a label is one more than its
    // index. Numbering restarts in the other groups: index 9 is "Trig 1" and index 13 is "FS 1".
    const std::vector<Slot> fullGrid = padSlots(0, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    struct Case {
        std::int64_t padCount;
        Groups groups;
    };
    // The counts sit around the group borders: 9 fills the grid, 10 adds the first trigger input
    // and 14 the first footswitch. The footswitch group stops at two, so with 16 pads the last
    // one, index 15, is in no group. Groups without pads are empty, not absent.
    const std::vector<Case> cases = {
        {0, {}},
        {5, {padSlots(0, {"1", "2", "3", "4", "5"}), {}, {}}},
        {9, {fullGrid, {}, {}}},
        {10, {fullGrid, padSlots(9, {"Trig 1"}), {}}},
        {14, {fullGrid, padSlots(9, {"Trig 1", "Trig 2", "Trig 3", "Trig 4"}), padSlots(13, {"FS 1"})}},
        {16, {fullGrid, padSlots(9, {"Trig 1", "Trig 2", "Trig 3", "Trig 4"}), padSlots(13, {"FS 1", "FS 2"})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.padCount);
        EXPECT_EQ(KitEditorView::padGroups(c.padCount), c.groups);
    }
}

TEST(KitEditorLogicTest, ArrowKeysMoveInsideTheGridAndClampAtItsEdges) {
    struct Case {
        std::int64_t selected;
        int rowStep, columnStep;
        std::optional<std::int64_t> moved;
    };
    // The grid has three columns, so a row step changes the index by 3 and a column step by 1:
    // from 4, up gives 1 and right gives 5. Moves do not wrap, so right from 2 stays on 2 instead
    // of reaching 3. A blocked move returns the same index, while nullopt means that the selection
    // lies outside the grid.
    const std::vector<Case> cases = {
        {4, -1, 0, 1}, {4, 1, 0, 7}, {4, 0, -1, 3}, {4, 0, 1, 5},
        {2, 0, 1, 2},  // right edge: the same pad again
        {7, 1, 0, 7},  // bottom edge
        {0, -1, 0, 0}, {0, 0, -1, 0}, {8, 1, 0, 8},
        {3, 0, -1, 3}, {6, 0, 1, 7},
        {9, 0, 1, std::nullopt},  // a trigger input: nothing moves
        {10, -1, 0, std::nullopt}, {14, 0, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected << " by " << c.rowStep << "," << c.columnStep);
        EXPECT_EQ(KitEditorView::movedSelection(c.selected, c.rowStep, c.columnStep), c.moved);
    }
}

// An index is kept while it is below the pad count: 14 of 15 stays, 5 of 5 falls back to 0. With
// no pads the result is 0 as well, so it does not prove that a pad exists.
TEST(KitEditorLogicTest, AppearingKeepsAValidPadAndOtherwiseSelectsTheFirst) {
    EXPECT_EQ(KitEditorView::appearedPadIndex(4, 15), 4);
    EXPECT_EQ(KitEditorView::appearedPadIndex(14, 15), 14);
    EXPECT_EQ(KitEditorView::appearedPadIndex(5, 5), 0);
    EXPECT_EQ(KitEditorView::appearedPadIndex(3, 0), 0) << "a missing kit counts as no pads";
}

TEST(KitEditorLogicTest, TitleAndSliderTexts) {
    // A null kit is a valid argument and gives the general title.
    EXPECT_EQ(KitEditorView::title(nullptr), QStringLiteral("Kit"));
    Kit kit;
    kit.node = SpdNode::container("KitPrm");
    kit.setName("Rock Set");
    EXPECT_EQ(KitEditorView::title(&kit), QStringLiteral("Rock Set"));
    // Volume is rounded to a whole number, not cut off. Tempo is rounded to one decimal, which is
    // written even when it is zero, as in "10.0".
    EXPECT_EQ(KitEditorView::volumeText(57.6), QStringLiteral("58"));
    EXPECT_EQ(KitEditorView::tempoText(120.46), QStringLiteral("120.5"));
    EXPECT_EQ(KitEditorView::tempoText(10), QStringLiteral("10.0"));
}

TEST(PadCellLogicTest, ADroppedTextIsASampleNumberOnlyWhenItIsADecimalInteger) {
    struct Case {
        QString text;
        std::optional<std::int64_t> number;
    };
    // Accepted is one optional sign followed by at least one ASCII digit, with a value that fits
    // 64 bits. One more than the largest value gives nullopt rather than wrapping round. Nothing
    // is trimmed, so a leading space or a final line end is refused. Digits of other scripts are
    // digits to Unicode too, so a general digit test would let the last two cases through.
    const std::vector<Case> cases = {
        {"12", 12},
        {"+7", 7},
        {"-1", -1},
        {"0", 0},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {" 12", std::nullopt},
        {"12\n", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"", std::nullopt},
        {QStringLiteral("\u0661\u0662"), std::nullopt}, // digits of another script
        {QStringLiteral("\uFF11\uFF12"), std::nullopt}, // full-width digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PadCell::parseSampleNumber(c.text), c.number);
    }
}

// Each name is checked against its index before the index is dropped, so the callers can compare
// names alone and still cover both.
std::vector<QString> names(const std::vector<std::pair<std::int64_t, QString>>& targets) {
    std::vector<QString> result;
    for (const auto& [index, name] : targets) {
        EXPECT_EQ(name, PadCell::slotName(index));
        result.push_back(name);
    }
    return result;
}

TEST(PadCellLogicTest, ExchangeTargetsAreEveryOtherSlotInOrder) {
    struct Case {
        const char* what;
        std::optional<std::int64_t> padCount;
        std::int64_t padIndex;
        std::vector<QString> targets;
    };
    // The targets of the first pad among 15 slots: all but "Pad 1" itself. Grid slots carry the
    // word "Pad" here, unlike the bare numbers padGroups uses.
    const std::vector<QString> others = {"Pad 2", "Pad 3", "Pad 4", "Pad 5", "Pad 6", "Pad 7",
                                         "Pad 8", "Pad 9", "Trig 1", "Trig 2", "Trig 3", "Trig 4",
                                         "FS 1", "FS 2"};
    // A missing count and a count of 0 are different inputs: without a kit 15 slots are assumed,
    // whereas a kit with no pads offers no targets.
    const std::vector<Case> cases = {
        {"pad 1 of 15", 15, 0, others},
        {"Trig 2 of 15", 15, 10,
         {"Pad 1", "Pad 2", "Pad 3", "Pad 4", "Pad 5", "Pad 6", "Pad 7", "Pad 8", "Pad 9",
          "Trig 1", "Trig 3", "Trig 4", "FS 1", "FS 2"}},
        {"pad 2 of 5", 5, 1, {"Pad 1", "Pad 3", "Pad 4", "Pad 5"}},
        {"no kit counts 15 slots", std::nullopt, 0, others},
        {"a kit without pads", 0, 0, {}},
        {"slots past the footswitches", 17, 0,
         [&] {
             // Works on a copy, since others is shared with the cases before. Indexes 15 and 16
             // continue the footswitch numbering as "FS 3" and "FS 4", although padGroups stops at
             // two.
             auto more = others;
             more.insert(more.end(), {"FS 3", "FS 4"});
             return more;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(PadCell::exchangeTargets(c.padCount, c.padIndex)), c.targets);
    }
}

Pad padWithSound(std::int64_t index, std::int64_t wave, std::optional<std::int64_t> note = {}) {
    std::vector<SpdNode> children = {SpdNode::leaf("Wv", std::to_string(wave))};
    // The element is left out when no note is given, so that the default note can be tested.
    if (note)
        children.push_back(SpdNode::leaf("NoteNum", std::to_string(*note)));
    return Pad{index, SpdNode::container("PadPrm", children)};
}

Wave sample(std::int64_t bank, std::int64_t number, std::string_view name) {
    Wave wave{bank, number, SpdNode::container("WvPrm")};
    wave.setName(name);
    return wave;
}

// The colour is taken by value, so the caller's colour keeps its own alpha.
QColor opacity(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

TEST(PadCellLogicTest, TheTileIsColouredBySelectionAndByWhetherItsSoundExists) {
    const Wave kick = sample(0, 12, "Kick");
    struct Case {
        const char* what;
        std::int64_t padIndex;
        bool hasSample;
        bool selected;
        QColor fill;
        QColor stroke;
        double width;
    };
    const QColor gray = opacity(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 0.3);
    // Selection outranks the rest: a selected tile is red with a 2.5 outline, whichever pad it is
    // and whether or not its sample exists. Unselected tiles share the thin gray outline, and
    // without a sample the fill is a faint black instead of the pad's own colour.
    const std::vector<Case> cases = {
        {"pad 1", 0, true, false, opacity(Palette::orange(), 0.1), gray, 1},
        {"pad 2", 1, true, false, opacity(Palette::blue(), 0.1), gray, 1},
        {"pad 8", 7, true, false, opacity(Palette::purple(), 0.1), gray, 1},
        {"pad 9", 8, true, false, opacity(Palette::green(), 0.1), gray, 1},
        {"Trig 1", 9, true, false, opacity(Palette::red(), 0.08), gray, 1},
        {"pad 8 selected", 7, true, true, opacity(Palette::red(), 0.2), Palette::red(), 2.5},
        {"Trig 1 selected", 9, true, true, opacity(Palette::red(), 0.2), Palette::red(), 2.5},
        {"no sample", 7, false, false, opacity(Qt::black, 0.05), gray, 1},
        {"no sample, selected", 3, false, true, opacity(Palette::red(), 0.2), Palette::red(), 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pad refers to sample 12 in each case, even in those without a sample. What makes the
        // sample missing is the null wave passed to look, not the number stored in the pad.
        const Pad pad = padWithSound(c.padIndex, 12);
        const PadCell::Look look = PadCell::look(QStringLiteral("x"), c.padIndex, &pad,
                                                 c.hasSample ? &kick : nullptr, c.selected);
        EXPECT_EQ(look.fill, c.fill);
        EXPECT_EQ(look.stroke, c.stroke);
        EXPECT_EQ(look.strokeWidth, c.width);
    }
}

TEST(PadCellLogicTest, TheTileShowsTheSoundNameAndTheDetailLine) {
    const Wave kick = sample(2, 5, "Kick 808");
    // 205 is the index of bank 2, file number 5, and so matches kick. look receives the pad and
    // the wave separately, so the test has to keep the two in step.
    const Pad withSound = padWithSound(0, 205, 38);
    const Pad missingSample = padWithSound(0, 250);
    const Pad empty{0, SpdNode::container("PadPrm")};

    PadCell::Look look = PadCell::look(QStringLiteral("1"), 0, &withSound, &kick, false);
    EXPECT_EQ(look.label, QStringLiteral("1"));
    EXPECT_EQ(look.soundName, QStringLiteral("Kick 808"));
    // The note name comes from Pad::noteName, so this line checks how the detail is put together
    // and not how note 38 is spelled.
    EXPECT_EQ(look.detail, QStringLiteral("[205] ") + QString::fromStdString(Pad::noteName(38)));

    look = PadCell::look(QStringLiteral("2"), 1, &missingSample, nullptr, false);
    EXPECT_EQ(look.soundName, QStringLiteral("\u2014"));
    // The stored number is still shown when its sample is gone; only the name becomes a dash. The
    // pad has no NoteNum, so the note falls back to middle C.
    EXPECT_EQ(look.detail, QStringLiteral("[250] C4 (middle C)"));

    look = PadCell::look(QStringLiteral("3"), 2, &empty, nullptr, false);
    // A pad without a Wv element reads as -1, and that number is shown as it is.
    EXPECT_EQ(look.detail, QStringLiteral("[-1] C4 (middle C)"));

    look = PadCell::look(QStringLiteral("4"), 3, nullptr, nullptr, false);
    EXPECT_EQ(look.soundName, QStringLiteral("\u2014"));
    EXPECT_FALSE(look.detail) << "a missing pad has no detail line";
}

// Dividers become "---", so comparing the titles also checks where the dividers stand.
std::vector<QString> titles(const std::vector<PadCell::MenuItem>& items) {
    std::vector<QString> result;
    for (const auto& item : items)
        result.push_back(item.kind == PadCell::MenuItem::Kind::divider ? QStringLiteral("---")
                                                                       : item.title);
    return result;
}

TEST(PadCellLogicTest, TheContextMenuOffersWhatThePadAndTheClipboardAllow) {
    struct Case {
        bool sampleExists, soundCopied;
        std::vector<QString> titles;
    };
    // An existing sample adds Copy Sound, Play and Remove Sound from Pad; a copied sound adds
    // Paste Sound. The divider before Exchange With belongs to all four menus, even when nothing
    // stands above it.
    const std::vector<Case> cases = {
        {true, false, {"Copy Sound", "Play", "---", "Remove Sound from Pad", "---", "Exchange With", "Reset Pad"}},
        {true, true,
         {"Copy Sound", "Play", "---", "Remove Sound from Pad", "Paste Sound", "---", "Exchange With", "Reset Pad"}},
        {false, true, {"Paste Sound", "---", "Exchange With", "Reset Pad"}},
        {false, false, {"---", "Exchange With", "Reset Pad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sampleExists << c.soundCopied);
        EXPECT_EQ(titles(PadCell::menuItems(c.sampleExists, c.soundCopied)), c.titles);
    }

    // With both conditions true the menu holds every item that occurs in the cases above, so one
    // pass covers them all.
    const auto items = PadCell::menuItems(true, true);
    for (const auto& item : items) {
        if (item.kind == PadCell::MenuItem::Kind::divider)
            continue;
        EXPECT_FALSE(item.helpText.isEmpty()) << item.title.toStdString();
        // Only removing the sound and resetting the pad count as destructive. Exchange With does
        // not, though it is offered right beside Reset Pad.
        const bool destructive = item.kind == PadCell::MenuItem::Kind::removeSound ||
                                 item.kind == PadCell::MenuItem::Kind::reset;
        EXPECT_EQ(item.destructive, destructive) << item.title.toStdString();
    }
    EXPECT_EQ(items[0].helpText, QStringLiteral("Copy this sound to paste onto other pads"));
}

TEST(PadCellLogicTest, TheResetQuestionNamesTheSlot) {
    // The label is inserted as given: a grid pad is named by its bare number, without the word
    // "Pad".
    EXPECT_EQ(PadCell::resetTitle(QStringLiteral("Trig 3")), QStringLiteral("Reset Trig 3?"));
    EXPECT_EQ(PadCell::resetTitle(QStringLiteral("5")), QStringLiteral("Reset 5?"));
    EXPECT_EQ(PadCell::resetMessage(),
              QStringLiteral("This removes the sound and resets volume, pan, mute group, and other "
                             "settings to default."));
}

} // namespace
} // namespace padwright
