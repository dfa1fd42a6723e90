/*
 * Checks the pad inspector at three levels: free functions that turn note numbers, pans, levels
 * and picker codes into text, lookups against a small card on disk, and the PadDetailView widget
 * wired to a library and a player. The card fixture writes its files first and then opens them
 * through LibraryHarness; the widget fixture builds on it and adds a SamplePlayer. Most widget
 * tests act on a control and then read the stored element back from the library, which covers the
 * way from control to kit. Edits that are counted or undone are first closed off with endGroup.
 */
#include "control_names.h"
#include "library_harness.h"

#include "app/sample_player.h"
#include "kit_editor/disclosure_group.h"
#include "kit_editor/pad_detail_view.h"
#include "kit_editor/set_all_pad_sheet.h"
#include "kit_editor/throttled_slider.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using testing::CardBuilder;
using testing::KitSpec;
using testing::LibraryHarness;

// The expected values follow C++ integer division by twelve, with octaves starting at -1: 127
// gives 127 % 12 = 7 and 127 / 12 - 1 = 9. Division truncates toward zero, so -5 stays note -5 in
// octave -1 instead of wrapping to 7 in octave -2.
TEST(PadInspectorTextTest, NoteAndOctaveOfANoteNumber) {
    struct Case {
        std::int64_t noteNumber, note, octave;
    };
    const Case cases[] = {{60, 0, 4}, {0, 0, -1}, {127, 7, 9}, {59, 11, 3}, {61, 1, 4}, {-5, -5, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noteNumber);
        EXPECT_EQ(noteInOctave(c.noteNumber), c.note);
        EXPECT_EQ(octave(c.noteNumber), c.octave);
    }
}

// The result is (octave + 1) * 12 + note, with the part that was not chosen taken from the old
// number. Octave 9 from 70 keeps note 10 and would give 130, so it is held at 127, the highest
// MIDI note.
TEST(PadInspectorTextTest, ChoosingANoteOrAnOctaveKeepsTheOtherAndClamps) {
    struct Case {
        const char* what;
        std::int64_t before, choice, after;
        bool octave;
    };
    const Case cases[] = {
        {"octave 9 from middle C", 60, 9, 120, true},
        {"B in octave 9 clamps", 120, 11, 127, false},
        {"octave -1 keeps the note", 62, -1, 2, true},
        {"octave 9 from A# clamps", 70, 9, 127, true},
        {"note G in octave 4", 60, 7, 67, false},
        {"note C from B3", 59, 0, 48, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.octave ? noteNumberWithOctave(c.before, c.choice) : noteNumberWithNote(c.before, c.choice),
                  c.after);
    }
}

// The pan centre is 15, and the fraction is dropped before the distance is taken: 15.9 becomes 15
// and reads CENTER, while 14.99 becomes 14 and reads L1. The value 40 shows that the text does not
// stop at R15. Levels are cut the same way, not rounded.
TEST(PadInspectorTextTest, PanAndLevelTexts) {
    const std::pair<double, const char*> pans[] = {
        {15, "CENTER"}, {0, "L15"}, {14, "L1"}, {16, "R1"}, {30, "R15"}, {40, "R25"}, {15.9, "CENTER"}, {14.99, "L1"}};
    for (auto [value, text] : pans)
        EXPECT_EQ(panText(value), QString::fromLatin1(text)) << value;
    EXPECT_EQ(formatLevel(100), QStringLiteral("100"));
    EXPECT_EQ(formatLevel(87.9), QStringLiteral("87"));
    EXPECT_EQ(padTitle(0), QStringLiteral("Pad 1"));
    EXPECT_EQ(padTitle(9), QStringLiteral("Pad 10"));
}

// Code and list position are separate things: octave -1 sits at position 0. The size assertions
// stop the test before front and back are called on a list that might be empty.
TEST(PadInspectorTextTest, PickerTablesInMenuOrder) {
    const PickerOptions octaves = octaveOptions();
    ASSERT_EQ(octaves.size(), 11u);
    EXPECT_EQ(octaves.front(), (PickerOption{-1, QStringLiteral("Octave -1")}));
    EXPECT_EQ(octaves.back(), (PickerOption{9, QStringLiteral("Octave 9")}));
    const PickerOptions channels = midiChannelOptions();
    ASSERT_EQ(channels.size(), 17u);
    EXPECT_EQ(channels.front(), (PickerOption{-1, QStringLiteral("Global")}));
    EXPECT_EQ(channels.back(), (PickerOption{16, QStringLiteral("16")}));
    const PickerOptions groups = muteGroupOptions();
    ASSERT_EQ(groups.size(), 9u);
    EXPECT_EQ(groups.front(), (PickerOption{0, QStringLiteral("Off")}));
    EXPECT_EQ(noteOptions().at(11), (PickerOption{11, QStringLiteral("B")}));
    EXPECT_EQ(outputOptions().at(4), (PickerOption{4, QStringLiteral("Phones Only")}));
}

// An unknown code is appended after the named options. selectedEntry returns a position and not a
// code: with five outputs, code 7 lands at position 5, and without the extra entry there is
// nothing to select.
TEST(PadInspectorTextTest, ACodeNoOptionNamesGetsItsOwnEntry) {
    const PickerOptions named = rawEnumEntries(outputOptions(), 2);
    EXPECT_EQ(named, outputOptions());
    EXPECT_EQ(selectedEntry(named, 2), 2);

    const PickerOptions unnamed = rawEnumEntries(outputOptions(), 7);
    ASSERT_EQ(unnamed.size(), outputOptions().size() + 1);
    EXPECT_EQ(unnamed.back(), (PickerOption{7, QStringLiteral("(7)")}));
    EXPECT_EQ(selectedEntry(unnamed, 7), 5);
    EXPECT_EQ(selectedEntry(outputOptions(), 7), std::nullopt);
}

// A card whose first kit holds sounds that exist, that do not, and none.
class PadInspectorCardTest : public ::testing::Test {
protected:
    // Pad 0 has a sound on the card, pad 1 points both sounds at 205, for which no wave is
    // written, pad 2 is given a sub sound, and pad 3 carries output code 7, which no option names.
    // The files must be on disk before harness.open reads them.
    PadInspectorCardTest() {
        KitSpec kit;
        kit.pads[0].wave = 0;
        kit.pads[1].wave = 205;
        kit.pads[1].subWave = 205;
        kit.pads[2].subWave = 1;
        kit.pads[3].extra = "<OutAsgn>7</OutAsgn>";
        CardBuilder(harness.cardFolder())
            .kit(0, kit)
            .wave(0, 0, {.name = "Kick", .path = "00/kick.wav"}, "RIFF kick")
            .wave(0, 1, {.name = "Snare", .path = "00/snare.wav"}, "RIFF snare")
            .tagList();
        harness.open(harness.cardFolder());
    }

    RolandLibrary& library() { return *harness.library; }

    LibraryHarness harness;
};

// The two texts differ for a number without a wave: 205 reads "(none)" as the main sound but
// "[205]" as the sub sound, which keeps the number visible.
TEST_F(PadInspectorCardTest, SoundTextsFollowTheirOwnRules) {
    struct Case {
        std::int64_t number;
        SoundText sound, sub;
    };
    const Case cases[] = {
        {-1, {"(none)", true}, {"(none)", true}},
        {0, {"Kick", false}, {"Kick", false}},
        {205, {"(none)", true}, {"[205]", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(soundName(library(), c.number), c.sound);
        EXPECT_EQ(subSoundName(library(), c.number), c.sub);
    }
}

TEST_F(PadInspectorCardTest, PreviewNeedsALoadedSampleWithAnAudioLocation) {
    EXPECT_EQ(previewLocation(library(), 0), library().audioURL(*library().findWave(0)));
    // Needed because the comparison above would also hold if both sides were nullopt.
    EXPECT_NE(previewLocation(library(), 0), std::nullopt);
    EXPECT_EQ(previewLocation(library(), 205), std::nullopt);
    EXPECT_EQ(previewLocation(library(), -1), std::nullopt);
}

// Valid pad indexes run from 0 to 14. Just outside that range, or in a slot without a kit, the
// lookup gives nullopt and not a neighbouring pad.
TEST_F(PadInspectorCardTest, InspectedPadIsFoundByKitSlotAndIndex) {
    EXPECT_EQ(inspectedPad(library(), 0, 1)->wave(), 205);
    EXPECT_EQ(inspectedPad(library(), 0, 14)->index, 14);
    EXPECT_EQ(inspectedPad(library(), 0, 15), std::nullopt);
    EXPECT_EQ(inspectedPad(library(), 0, -1), std::nullopt);
    EXPECT_EQ(inspectedPad(library(), 3, 0), std::nullopt);
}

// ---- wiring ----

class PadDetailViewTest : public PadInspectorCardTest {
protected:
    // Looks the pad up again on each call, so a test sees what the library holds now. The index
    // must name an existing pad of kit 0, since the optional is dereferenced directly.
    Pad pad(std::int64_t index) { return *inspectedPad(library(), 0, index); }
    std::string element(std::int64_t index, std::string_view name) {
        const SpdNode* child = pad(index).node.child(name);
        return child ? std::string(child->text()) : "<missing>";
    }
    // Imitates a user's choice. A Qt combo box does not emit activated for setCurrentIndex, so the
    // signal is emitted by hand, even when the entry was already selected. A label that is not in
    // the list ends this helper, not the test that called it.
    void choose(OptionPicker* picker, const QString& label) {
        const int index = picker->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }

    // Outlives the views, which are locals of the test bodies, and is destroyed before the harness
    // in the base class.
    SamplePlayer player;
};

TEST_F(PadDetailViewTest, ShowsTheSelectedPadAndNothingForAMissingOne) {
    PadDetailView view(library(), player, 0, 9);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Pad 10"));
    EXPECT_FALSE(view.titleLabel()->isHidden());

    view.setPad(0, 15);
    // isHidden reports the widget's own hide state, so it works in a view that was never shown,
    // where isVisible would be false throughout.
    EXPECT_TRUE(view.titleLabel()->parentWidget()->isHidden());
    view.setPad(0, 1);
    EXPECT_FALSE(view.titleLabel()->parentWidget()->isHidden());
    EXPECT_EQ(view.soundLabel()->text(), QStringLiteral("(none)"));
    EXPECT_EQ(view.subSoundLabel()->text(), QStringLiteral("[205]"));
    // Pad 1 has a sound number but no loaded wave, so there is no preview location to play.
    EXPECT_TRUE(view.playButton()->isHidden());
    view.setPad(0, 0);
    EXPECT_EQ(view.soundLabel()->text(), QStringLiteral("Kick"));
    EXPECT_FALSE(view.playButton()->isHidden());
    EXPECT_EQ(view.playButton()->text(), QStringLiteral("Play"));
}

// Without a NoteNum the pickers show 60, which is C in octave 4. Octave 9 then stores (9 + 1) * 12
// + 0 = 120. B asks for 131, which is clamped to 127, so the note picker has to jump to G, because
// 127 % 12 = 7.
TEST_F(PadDetailViewTest, MissingNoteShowsMiddleCAndTheOctaveThenBWrites127) {
    PadDetailView view(library(), player, 0, 4);
    EXPECT_EQ(view.notePicker()->currentText(), QStringLiteral("C"));
    EXPECT_EQ(view.octavePicker()->currentText(), QStringLiteral("Octave 4"));
    EXPECT_FALSE(view.middleCLabel()->isHidden());

    choose(view.octavePicker(), QStringLiteral("Octave 9"));
    EXPECT_EQ(element(4, "NoteNum"), "120");
    EXPECT_TRUE(view.middleCLabel()->isHidden());
    choose(view.notePicker(), QStringLiteral("B"));
    EXPECT_EQ(element(4, "NoteNum"), "127");
    EXPECT_EQ(view.notePicker()->currentText(), QStringLiteral("G"));
    EXPECT_EQ(view.octavePicker()->currentText(), QStringLiteral("Octave 9"));
}

TEST_F(PadDetailViewTest, EveryPickerAndToggleWritesItsElement) {
    PadDetailView view(library(), player, 0, 5);
    EXPECT_EQ(view.polyMonoPicker()->currentText(), QStringLiteral("POLY")) << "no VoiceAsgn reads as poly";
    EXPECT_EQ(view.midiChannelPicker()->currentText(), QStringLiteral("Global"));
    choose(view.muteGroupPicker(), QStringLiteral("3"));
    choose(view.polyMonoPicker(), QStringLiteral("MONO"));
    choose(view.triggerTypePicker()->picker(), QStringLiteral("GATE"));
    choose(view.outputPicker()->picker(), QStringLiteral("Sub Out"));
    choose(view.midiChannelPicker(), QStringLiteral("10"));
    view.loopToggle()->click();
    view.reverseToggle()->click();
    EXPECT_EQ(element(5, "MuteGrp"), "3");
    // MONO is stored as 0, while an absent VoiceAsgn reads as POLY, so absent and 0 mean different
    // things for this element.
    EXPECT_EQ(element(5, "VoiceAsgn"), "0");
    EXPECT_EQ(element(5, "TrigType"), "1");
    EXPECT_EQ(element(5, "OutAsgn"), "3");
    EXPECT_EQ(element(5, "PadMidiCh"), "10");
    EXPECT_EQ(element(5, "Loop"), "1");
    EXPECT_EQ(element(5, "Reverse"), "1");
    // Its toggle was not touched: an edit writes its own element and leaves other absent ones
    // absent.
    EXPECT_EQ(element(5, "TempoSync"), "<missing>");
}

TEST_F(PadDetailViewTest, AnUnnamedOutputStaysVisibleUntilAnotherIsChosen) {
    PadDetailView view(library(), player, 0, 3);
    OptionPicker* output = view.outputPicker()->picker();
    EXPECT_EQ(output->currentText(), QStringLiteral("(7)"));
    EXPECT_EQ(element(3, "OutAsgn"), "7") << "showing the code writes nothing";

    choose(output, QStringLiteral("Master Out"));
    EXPECT_EQ(element(3, "OutAsgn"), "0");
    // The extra entry lasts as long as the stored code needs it. With 0 stored, the list holds the
    // named options again and code 7 can no longer be picked.
    EXPECT_EQ(output->findText(QStringLiteral("(7)")), -1);
    EXPECT_EQ(output->currentText(), QStringLiteral("Master Out"));
}

TEST_F(PadDetailViewTest, ChoosingTheSelectedEntryRecordsNothing) {
    library().setPad(0, 6, Pad::IntProperty::muteGroup, 2);
    // Closes the group of the setup edit, so that a write by the picker would open a new group and
    // raise the count.
    library().undoManager().endGroup();
    const std::size_t groups = library().undoManager().undoGroupCount();
    PadDetailView view(library(), player, 0, 6);
    choose(view.muteGroupPicker(), QStringLiteral("2"));
    library().undoManager().endGroup();
    EXPECT_EQ(library().undoManager().undoGroupCount(), groups);
}

TEST_F(PadDetailViewTest, UndoOfAPadEditUpdatesTheInspector) {
    PadDetailView view(library(), player, 0, 7);
    view.dynamicsToggle()->click();
    ASSERT_TRUE(view.dynamicsToggle()->isChecked());
    library().undoManager().endGroup();
    // The undo goes through the library and not the view, so the toggle changes back because the
    // view follows the library. The element disappears instead of becoming 0, as the pad had none
    // before.
    library().undoManager().undo();
    EXPECT_FALSE(view.dynamicsToggle()->isChecked());
    EXPECT_EQ(element(7, "Dynamics"), "<missing>");
}

TEST_F(PadDetailViewTest, SlidersShowTheStoredValuesAndCommitToTheirPadOncePerGesture) {
    library().setPadPan(0, 8, 0);
    PadDetailView view(library(), player, 0, 8);
    EXPECT_EQ(view.panSlider()->valueLabel()->text(), QStringLiteral("L15"));
    EXPECT_EQ(view.levelSlider()->valueLabel()->text(), QStringLiteral("100"));
    EXPECT_EQ(view.subPanSlider()->valueLabel()->text(), QStringLiteral("CENTER"));

    struct Case {
        ThrottledSlider* slider;
        const char* element;
        std::string stored;
    };
    const Case cases[] = {{view.levelSlider(), "WvLevel", "63"},
                          {view.panSlider(), "WvPan", "20"},
                          {view.subLevelSlider(), "SubWvLevel", "12"},
                          {view.subPanSlider(), "SubWvPan", "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // The harness keeps collecting changes, so the list is emptied for each slider; the count
        // of one would otherwise include earlier drags.
        harness.changes.clear();
        const std::string before = element(8, c.element);
        QSlider* control = c.slider->slider();
        control->setSliderDown(true);
        // The last value ends the drag between two whole units: level 63.6 is released and "63" is
        // stored, so the fraction is cut off and not rounded up to 64.
        for (double value : {1.0, 7.5, std::stod(c.stored) + 0.6})
            control->setValue(static_cast<int>(value * ThrottledSlider::ticksPerUnit));
        EXPECT_EQ(element(8, c.element), before) << "nothing is stored while dragging";
        control->setSliderDown(false);
        EXPECT_EQ(element(8, c.element), c.stored);
        EXPECT_EQ(harness.changesOf(Field::kits).size(), 1u) << "one commit per drag";
    }
    EXPECT_EQ(element(8, "WvLevel"), "63") << "each slider writes its own element";

    // A key press on a slider is a commit of its own.
    QSlider* slider = view.levelSlider()->slider();
    slider->setFocus();
    // A page step is ten units, so 63 becomes 53.
    QTest::keyClick(slider, Qt::Key_PageDown);
    EXPECT_EQ(element(8, "WvLevel"), "53");
}

TEST_F(PadDetailViewTest, TheSubGroupStartsClosedAndStaysAsTheUserLeftIt) {
    PadDetailView view(library(), player, 0, 2);
    EXPECT_FALSE(view.subGroup()->isExpanded());
    // The check is made two levels above the label, since isHidden on the label would not report a
    // hidden ancestor.
    EXPECT_TRUE(view.subSoundLabel()->parentWidget()->parentWidget()->isHidden());
    view.subGroup()->toggle()->click();
    EXPECT_TRUE(view.subGroup()->isExpanded());
    view.setPad(0, 1);
    EXPECT_TRUE(view.subGroup()->isExpanded());
    EXPECT_EQ(view.subSoundLabel()->text(), QStringLiteral("[205]"));
}

// The button compares the player's current index with its own. While index 1 plays it still offers
// Play, and one click switches to index 0 without a stop in between.
TEST_F(PadDetailViewTest, PlaySwitchesThePreviewToThisPadAndStopStopsIt) {
    PadDetailView view(library(), player, 0, 0);
    player.play(*library().audioURL(*library().findWave(1)), 1);
    ASSERT_EQ(player.playingIndex(), 1);
    EXPECT_EQ(view.playButton()->text(), QStringLiteral("Play"));

    view.playButton()->click();
    EXPECT_EQ(player.playingIndex(), 0);
    EXPECT_EQ(view.playButton()->text(), QStringLiteral("Stop"));
    view.playButton()->click();
    EXPECT_EQ(player.playingIndex(), std::nullopt);
    EXPECT_EQ(view.playButton()->text(), QStringLiteral("Play"));
}

TEST_F(PadDetailViewTest, ApplyToAllOpensTheSheetForThisPad) {
    QWidget window;
    // The window owns the view through Qt's parent link and deletes it.
    auto* view = new PadDetailView(library(), player, 0, 13, &window);
    window.show();
    view->applyToAllButton()->click();
    ASSERT_NE(view->applyToAllSheet(), nullptr);
    EXPECT_TRUE(view->applyToAllSheet()->isVisible());
    EXPECT_EQ(view->applyToAllSheet()->sourcePadIndex(), 13);
}

TEST_F(PadDetailViewTest, EveryControlHasAnAccessibleName) {
    PadDetailView view(library(), player, 0, 0);
    // The result is a text, so an empty string means that no unnamed control was found, and a
    // failure prints what was returned.
    EXPECT_EQ(testing::unnamedControls(view), "");
    SetAllPadSheet sheet(library(), 0, 0);
    EXPECT_EQ(testing::unnamedControls(sheet), "");
}

} // namespace
} // namespace padwright
