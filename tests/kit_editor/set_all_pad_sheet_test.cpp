/*
 * Checks SetAllPadSheet in two parts: the static functions, which name the settings and copy them
 * from a source pad to the rest of its kit, and the dialog, which collects ticked settings and
 * applies them. The fixture fills 15 pads with differing values, so that copied, kept and
 * corrected values can be told apart. Tests of the copy take a snapshot of the kit first and
 * compare it with a fresh read afterwards.
 */
#include "library_harness.h"

#include "kit_editor/set_all_pad_sheet.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using testing::CardBuilder;
using testing::KitSpec;
using testing::LibraryHarness;
using Setting = SetAllPadSheet::Field;

// title and field are inverses of each other, so a title identifies its setting and no two
// settings may share one. A title outside the table gives nullopt.
TEST(SetAllPadSheetTextTest, FieldsInTableOrderIdentifiedByTheirTitles) {
    const char* const titles[] = {"Pad Volume", "Pan",       "Mute Group",   "Loop",
                                  "TempoSync",  "Dynamics",  "Reverse",      "Poly/Mono",
                                  "Trigger Type", "Output",  "MIDI Channel"};
    const auto& fields = SetAllPadSheet::fields();
    ASSERT_EQ(fields.size(), std::size(titles));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(SetAllPadSheet::title(fields[i]), QString::fromLatin1(titles[i]));
        EXPECT_EQ(SetAllPadSheet::field(QString::fromLatin1(titles[i])), fields[i]);
    }
    EXPECT_EQ(SetAllPadSheet::field(QStringLiteral("Note")), std::nullopt);
    EXPECT_EQ(SetAllPadSheet::headline(13), QStringLiteral("Apply Settings from Pad 14 to All Pads"));
    EXPECT_EQ(SetAllPadSheet::headline(0), QStringLiteral("Apply Settings from Pad 1 to All Pads"));
}

// A kit of 15 pads that all differ: pad i has level 50 + i, its own sound, sub sound and note.
// Pad 0 has no WvPan and a MuteGrp of -3.
class SetAllPadTest : public ::testing::Test {
protected:
    SetAllPadTest() {
        KitSpec kit;
        for (int i = 0; i < 15; ++i) {
            kit.pads[static_cast<std::size_t>(i)] = {.wave = i, .subWave = 100 + i, .level = 50 + i,
                                                     .pan = i == 0 ? std::nullopt : std::optional<std::int64_t>(i),
                                                     .noteNumber = 36 + i};
        }
        // The source pad gets values outside their ranges, so the tests can tell a plain copy from
        // a corrected one: level 150 arrives as 100, MuteGrp -3 as 0 and Loop 5 as 1.
        kit.pads[0].extra = "<MuteGrp>-3</MuteGrp>\n<Loop>5</Loop>";
        kit.pads[0].level = 150;
        CardBuilder(harness.cardFolder()).kit(0, kit).kit(1).tagList();
        harness.open(harness.cardFolder());
    }

    RolandLibrary& library() { return *harness.library; }
    // Returns copies, so a vector taken before an edit keeps the old state. Kit 0 must exist.
    std::vector<Pad> pads() { return library().findKit(0)->pads(); }
    // An absent element gives "<missing>", which keeps it distinct from an element with empty
    // text.
    std::string element(const Pad& pad, std::string_view name) {
        const SpdNode* child = pad.node.child(name);
        return child ? std::string(child->text()) : "<missing>";
    }

    LibraryHarness harness;
};

TEST_F(SetAllPadTest, CopiesTheTickedSettingsOntoEveryOtherPadAsOneUndoGroup) {
    const std::vector<Pad> before = pads();
    ASSERT_TRUE(SetAllPadSheet::apply(library(), 0, 0, {Setting::level, Setting::pan, Setting::muteGroup, Setting::loop}));
    library().undoManager().endGroup();

    // Four settings on 14 targets make 14 changes and not 56, because the settings of one pad are
    // written together. No target matches beforehand: their levels run from 51 to 64, and the
    // copied level is 100.
    EXPECT_EQ(harness.changesOf(padwright::Field::kits).size(), 14u) << "one pad change per changed pad";
    EXPECT_EQ(library().undoManager().undoGroupCount(), 1u);
    EXPECT_EQ(library().undoManager().undoActionName(), "Pad Change");
    const std::vector<Pad> after = pads();
    EXPECT_EQ(after[0], before[0]) << "the source pad is never changed";
    for (std::size_t i = 1; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(element(after[i], "WvLevel"), "100");
        // The source has no WvPan, so its default of 15 is copied. Skipping the element would
        // leave each target with its own pan.
        EXPECT_EQ(element(after[i], "WvPan"), "15") << "the default is written explicitly";
        EXPECT_EQ(element(after[i], "MuteGrp"), "0");
        EXPECT_EQ(element(after[i], "Loop"), "1");
        EXPECT_EQ(element(after[i], "Wv"), element(before[i], "Wv"));
        EXPECT_EQ(element(after[i], "SubWv"), element(before[i], "SubWv"));
        EXPECT_EQ(element(after[i], "NoteNum"), element(before[i], "NoteNum"));
    }

    library().undoManager().undo();
    EXPECT_EQ(pads(), before) << "one undo takes back the whole apply";
}

TEST_F(SetAllPadTest, SettingsMissingOnATargetAreAppendedInTableOrder) {
    // Selected in reverse order: the writes still follow the table.
    ASSERT_TRUE(SetAllPadSheet::apply(library(), 0, 0, {Setting::midiChannel, Setting::isPoly, Setting::reverse}));
    // Neither this pad nor the source has the three elements, so defaults are written and land
    // behind the existing children.
    const Pad target = pads()[4];
    std::vector<std::string> names;
    for (const SpdNode& child : target.node.nodes())
        names.emplace_back(child.name());
    const std::vector<std::string> tail(names.end() - 3, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Reverse", "VoiceAsgn", "PadMidiCh"}));
}

TEST_F(SetAllPadTest, PadsThatAlreadyMatchRecordNothing) {
    // The first apply gives the targets an explicit trigger type. The second finds equal values
    // and must record neither a change nor an undo group.
    ASSERT_TRUE(SetAllPadSheet::apply(library(), 0, 0, {Setting::triggerType}));
    library().undoManager().endGroup();
    const auto groups = library().undoManager().undoGroupCount();
    harness.changes.clear();
    ASSERT_TRUE(SetAllPadSheet::apply(library(), 0, 0, {Setting::triggerType}));
    library().undoManager().endGroup();
    EXPECT_TRUE(harness.changesOf(padwright::Field::kits).empty());
    EXPECT_EQ(library().undoManager().undoGroupCount(), groups);
}

TEST_F(SetAllPadTest, AMissingKitOrSourcePadWritesNothing) {
    const std::vector<Kit> before = library().kits();
    EXPECT_FALSE(SetAllPadSheet::apply(library(), 7, 0, {Setting::level}));
    EXPECT_FALSE(SetAllPadSheet::apply(library(), 0, 15, {Setting::level}));
    EXPECT_FALSE(SetAllPadSheet::apply(library(), 0, -1, {Setting::level}));
    // Comparing the whole list of kits would also reveal a write to the wrong kit.
    EXPECT_EQ(library().kits(), before);
}

// ---- wiring ----

TEST_F(SetAllPadTest, ApplyIsDisabledUntilSomethingIsTickedAndReturnAppliesIt) {
    QWidget window;
    auto* sheet = new SetAllPadSheet(library(), 0, 0, &window);
    window.show();
    // open returns at once, unlike exec, so the test can go on driving the dialog.
    sheet->open();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->applyButton()->isEnabled());
    for (Setting field : SetAllPadSheet::fields())
        EXPECT_EQ(sheet->toggle(field)->accessibleName(), SetAllPadSheet::title(field));

    // The key goes to a toggle and not to the Apply button, so the sheet has to act on Return
    // while the focus is elsewhere.
    QTest::keyClick(sheet->toggle(Setting::level), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible()) << "Return does nothing with nothing ticked";
    EXPECT_TRUE(harness.changesOf(padwright::Field::kits).empty());

    sheet->toggle(Setting::level)->click();
    EXPECT_TRUE(sheet->applyButton()->isEnabled());
    EXPECT_EQ(sheet->selected(), (std::set<Setting>{Setting::level}));
    QTest::keyClick(sheet->toggle(Setting::level), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    // The last pad goes from 64 to 100, which is the source's 150 brought into range.
    EXPECT_EQ(element(pads()[14], "WvLevel"), "100");
}

TEST_F(SetAllPadTest, CancelClosesAndChangesNothing) {
    QWidget window;
    auto* sheet = new SetAllPadSheet(library(), 0, 0, &window);
    window.show();
    sheet->open();
    sheet->toggle(Setting::pan)->click();
    sheet->cancelButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    // Ticking a setting just collects the choice; nothing is written before Apply.
    EXPECT_TRUE(harness.changesOf(padwright::Field::kits).empty());
}

} // namespace
} // namespace padwright
