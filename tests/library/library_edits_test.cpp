/*
 * Applies single edits to an opened card and checks four results side by side: the text stored in
 * the element, the dirty flag, the undo history and the recorded changes. The fixture opens a new
 * standard card for every test, and opening clears the recorder, so h.changes holds just what the
 * test caused. Edits gather in the current undo group until endGroup closes it, which is why tests
 * that count or separate steps call it between edits. Kits and samples are reached by reference
 * and pads by copy, so a state to compare with later must be copied before the edit.
 */
#include "library_harness.h"

#include <gtest/gtest.h>

namespace padwright::testing {
namespace {

// The text of a direct child of a kit, pad or sample.
std::string textOf(const SpdNode& node, std::string_view element) {
    // A missing element gives a marker text instead of a null dereference, so a comparison fails
    // with a readable value and the test goes on.
    const SpdNode* child = node.child(element);
    return child == nullptr ? "<missing>" : std::string(child->text());
}

// Edits are made through library while undo points at that library's own manager, so both views
// belong to the same card.
struct EditsTest : ::testing::Test {
    void SetUp() override {
        library = &h.openStandardCard();
        undo = &library->undoManager();
    }
    // The slot must exist: the result of findKit is dereferenced unchecked. Tests of missing or
    // deleted kits therefore call findKit themselves.
    const Kit& kit(std::int64_t slot) const { return *library->findKit(slot); }
    // The index is not checked either, and a negative one would turn into a huge unsigned value.
    // It must lie below the number of pads.
    Pad pad(std::int64_t slot, std::int64_t index) const {
        return kit(slot).pads()[static_cast<std::size_t>(index)];
    }
    const Wave& wave(std::int64_t g) const { return *library->findWave(g); }

    // Owns the library that the two raw pointers below refer to; SetUp fills them before the test
    // body runs.
    LibraryHarness h;
    RolandLibrary* library = nullptr;
    UndoManager* undo = nullptr;
};

// ---- kit edits ----

TEST_F(EditsTest, KitLevelIsTruncatedAndClamped) {
    // 42.7 tells truncation from rounding, which would store 43. The other rows cover both ends of
    // the range 0 to 100, with 100.9 just above the top.
    const std::pair<double, const char*> cases[] = {
        {100.9, "100"}, {42.7, "42"}, {-3.0, "0"}, {250.0, "100"}};
    for (const auto& [value, stored] : cases) {
        library->setKitLevel(1, value);
        EXPECT_EQ(textOf(kit(1).node, "Level"), stored) << value;
    }
}

TEST_F(EditsTest, TheSameValueAgainRecordsNothing) {
    library->setKitLevel(1, 42.7);
    // Closing the group matters here: without it a wrongly recorded second edit would join the
    // first group and the count would stay 1.
    undo->endGroup();
    EXPECT_EQ(undo->undoGroupCount(), 1u);
    h.changes.clear();
    // 42.2 differs from 42.7 as an argument, but both are stored as 42. What counts as a change is
    // the stored text, not the number passed in.
    library->setKitLevel(1, 42.2);
    undo->endGroup();
    EXPECT_EQ(undo->undoGroupCount(), 1u);
    EXPECT_TRUE(h.changes.empty());
}

TEST_F(EditsTest, AnEditThatChangesNothingLeavesTheKitClean) {
    library->setKitLevel(1, 100); // the stored value
    EXPECT_FALSE(kit(1).isDirty);
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(EditsTest, KitTempoIsStoredInTenthsRounded) {
    // 123.45 is 1234.5 tenths and is rounded up to 1235. Truncation, as used for the level, would
    // give 1234.
    library->setKitTempo(0, 123.45);
    EXPECT_EQ(textOf(kit(0).node, "Tempo"), "1235");
    EXPECT_TRUE(kit(0).isDirty);
    EXPECT_EQ(undo->undoActionName(), "Kit Change");
}

TEST_F(EditsTest, KitNamesKeepEightCharacters) {
    // The name is kept as one character code per element, Nm0 to Nm7. The eighth letter of the cut
    // name "Thirteen" is n, hence its code in Nm7.
    library->setKitName(1, "Thirteen char");
    EXPECT_EQ(kit(1).name(), "Thirteen");
    EXPECT_EQ(textOf(kit(1).node, "Nm7"), std::to_string('n'));
    // A shorter name must also overwrite the tail of the longer one. With Nm4 to Nm7 left as they
    // were, the name would read "Rideteen".
    library->renameKit(1, "Ride");
    EXPECT_EQ(kit(1).name(), "Ride");
    EXPECT_EQ(textOf(kit(1).node, "Nm3"), std::to_string('e'));
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(textOf(kit(1).node, "Nm" + std::to_string(i)), "0");
    // The sub name has room for sixteen characters, and the cut falls inside the word "longer".
    library->setKitSubName(1, "A subtitle longer than sixteen");
    EXPECT_EQ(kit(1).subName(), "A subtitle longe");
}

TEST_F(EditsTest, EffectEditsAddressTheirUnit) {
    library->setKitFxParam(0, 2, 3, 57);
    EXPECT_EQ(textOf(kit(0).node, "Fx2Prm3"), "57");
    library->setKitFxParam(0, 0, 3, 58); // any unit but 1 is unit 2
    EXPECT_EQ(textOf(kit(0).node, "Fx2Prm3"), "58");
    library->setKitFxParam(0, 1, 9, -4); // unclamped, appended when missing
    EXPECT_EQ(textOf(kit(0).node, "Fx1Prm9"), "-4");
    library->setKitFxType(0, 1, 33);
    EXPECT_EQ(textOf(kit(0).node, "Fx1Type"), "33");
    // The switch follows the same unit rule: 7 is stored under unit 2, true becomes 1, and unit 1
    // keeps its 0.
    library->setKitFxSwitch(0, 7, true);
    EXPECT_EQ(textOf(kit(0).node, "Fx2Sw"), "1");
    EXPECT_EQ(textOf(kit(0).node, "Fx1Sw"), "0");
}

TEST_F(EditsTest, KitEditsOfAMissingKitDoNothing) {
    // The standard card has kits 0 and 1, so slot 5 names none. Such a call must leave no undo
    // step, no dirty state and no notification.
    library->setKitLevel(5, 10);
    library->setKitName(5, "Ghost");
    library->swapPads(5, 0, 1);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(library->hasUnsavedChanges());
    EXPECT_TRUE(h.changes.empty());
}

TEST_F(EditsTest, UndoRestoresAKitAndLeavesItDirty) {
    library->setKitName(1, "Changed");
    undo->endGroup();
    undo->undo();
    EXPECT_EQ(kit(1).name(), "Jazz");
    EXPECT_TRUE(kit(1).isDirty); // also when the saved state is back
    // The redo step takes over the action name of the edit it repeats.
    EXPECT_EQ(undo->redoActionName(), "Kit Change");
    undo->redo();
    EXPECT_EQ(kit(1).name(), "Changed");
    EXPECT_TRUE(kit(1).isDirty);
}

TEST_F(EditsTest, UndoAfterASaveMakesTheKitDirtyAgain) {
    library->setKitName(1, "Saved");
    undo->endGroup();
    std::optional<Result<void>> saved;
    library->save([&](Result<void> result) { saved = std::move(result); });
    // The result of a save arrives through the main queue, so the queue is pumped until the
    // callback has filled the optional.
    h.platform.mainQueue.pumpUntil([&] { return saved.has_value(); });
    ASSERT_TRUE(saved && saved->ok()) << (saved ? saved->error() : "no result");
    // The kit has to be clean at this point, or the dirty flag checked after the undo would prove
    // nothing.
    ASSERT_FALSE(kit(1).isDirty);
    ASSERT_TRUE(undo->canUndo()); // a save leaves the history alone

    // The card now holds "Saved" while memory goes back to "Jazz", so the kit differs from its
    // file and needs another save.
    undo->undo();
    EXPECT_EQ(kit(1).name(), "Jazz");
    EXPECT_TRUE(kit(1).isDirty);
}

// ---- swapping pads ----

TEST_F(EditsTest, SwapPadsWithUndoAndRedo) {
    // Copies are needed because the swap exchanges the elements inside the kit. Just the nodes are
    // compared, since a pad's index belongs to its position.
    const Pad before0 = pad(0, 0);
    const Pad before8 = pad(0, 8);
    library->swapPads(0, 0, 8);
    undo->endGroup();
    EXPECT_EQ(pad(0, 0).node, before8.node);
    EXPECT_EQ(pad(0, 8).node, before0.node);
    EXPECT_TRUE(kit(0).isDirty);
    EXPECT_EQ(undo->undoActionName(), "Kit Change");

    // Several rounds show that a step can be undone and redone repeatedly, with both pads exact
    // every time and the kit dirty in either direction.
    for (int round = 0; round < 3; ++round) {
        undo->undo();
        EXPECT_EQ(pad(0, 0).node, before0.node);
        EXPECT_EQ(pad(0, 8).node, before8.node);
        EXPECT_TRUE(kit(0).isDirty);
        undo->redo();
        EXPECT_EQ(pad(0, 0).node, before8.node);
        EXPECT_EQ(pad(0, 8).node, before0.node);
        EXPECT_TRUE(kit(0).isDirty);
    }
}

TEST(SwapPads, MovesWholeElementsWithTheirWhitespace) {
    LibraryHarness h;
    CardBuilder(h.cardFolder())
        .tagList()
        .file("KIT/kit000.spd",
              "<Kit>\n\t<PadPrm><Wv>1</Wv></PadPrm>\n  <PadPrm>\n    <Wv>2</Wv>\n  </PadPrm>\n</Kit>\n");
    RolandLibrary& library = h.open(h.cardFolder());
    // The first pad is preceded by a line break and a tab, the second by a line break and two
    // spaces. This whitespace belongs to the element and moves with it, so the file's layout
    // changes places too.
    library.swapPads(0, 0, 1);
    auto pads = library.findKit(0)->pads();
    EXPECT_EQ(pads[0].node.leadingWhitespace(), "\n  ");
    EXPECT_EQ(pads[0].wave(), 2);
    EXPECT_EQ(pads[1].node.leadingWhitespace(), "\n\t");
    EXPECT_EQ(pads[1].wave(), 1);
}

TEST_F(EditsTest, SwapsThatChangeNothingRecordNothing) {
    library->swapPads(0, 2, 2);
    library->swapPads(0, 5, 6); // equal trees
    // The kit's pads run from 0 to 14, so 15 is one past the end and -1 in the next call is one
    // before the start.
    library->swapPads(0, 0, 15);
    library->swapPads(0, -1, 0);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(kit(0).isDirty);
}

// ---- pad edits ----

TEST_F(EditsTest, PadWaveRecordsAPadChange) {
    library->setPadWave(0, 4, 200);
    EXPECT_EQ(pad(0, 4).wave(), 200);
    EXPECT_TRUE(kit(0).isDirty);
    EXPECT_EQ(undo->undoActionName(), "Pad Change");
    // One edit announces one change, an update that carries the kit's slot rather than the pad's
    // index.
    ASSERT_EQ(h.changesOf(Field::kits).size(), 1u);
    EXPECT_EQ(h.changesOf(Field::kits)[0].kind, Change::Kind::updated);
    EXPECT_EQ(h.changesOf(Field::kits)[0].ids, (std::vector<std::int64_t>{0}));
    // Undo is called while the group is still open and takes the edit back all the same.
    undo->undo();
    EXPECT_EQ(pad(0, 4).wave(), -1);
    EXPECT_TRUE(kit(0).isDirty);
}

TEST_F(EditsTest, PadEditsOutsideTheKitDoNothing) {
    library->setPadWave(0, 0, 0); // already holds it
    library->setPadWave(0, 15, 1);
    library->setPadWave(0, -1, 1);
    library->setPadWave(9, 0, 1);
    library->setPadLevel(0, 20, 5);
    EXPECT_FALSE(kit(0).isDirty);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_TRUE(h.changes.empty());
}

TEST_F(EditsTest, EveryPadOperationWritesItsElement) {
    // The whole pad is kept, so the comparison at the end also notices elements that the edits
    // added and the undo left behind.
    const Pad before = pad(1, 0);
    // The arguments are chosen to need conversion: 55.9 and 7.5 lose their fraction, pan 31 is
    // held at 30 and sub pan -2 at 0, and note 200 is held at 127.
    library->setPadLevel(1, 0, 55.9);
    library->setPadPan(1, 0, 31);
    library->setPadSubLevel(1, 0, 7.5);
    library->setPadSubPan(1, 0, -2);
    library->setPadNoteNumber(1, 0, 200);
    library->setPadIsPoly(1, 0, false);
    library->setPad(1, 0, Pad::IntProperty::muteGroup, 3);
    library->setPad(1, 0, Pad::FlagProperty::reverse, true);
    library->setPadWave(1, 0, 201);
    const SpdNode node = pad(1, 0).node;
    EXPECT_EQ(textOf(node, "WvLevel"), "55");
    EXPECT_EQ(textOf(node, "WvPan"), "30");
    EXPECT_EQ(textOf(node, "SubWvLevel"), "7");
    EXPECT_EQ(textOf(node, "SubWvPan"), "0");
    EXPECT_EQ(textOf(node, "NoteNum"), "127");
    EXPECT_EQ(textOf(node, "VoiceAsgn"), "0");
    EXPECT_EQ(textOf(node, "MuteGrp"), "3");
    EXPECT_EQ(textOf(node, "Reverse"), "1");
    EXPECT_EQ(textOf(node, "Wv"), "201");

    // Clearing writes -1 into the element instead of removing it.
    library->clearPadWave(1, 0);
    EXPECT_EQ(textOf(pad(1, 0).node, "Wv"), "-1");
    library->resetPad(1, 0);
    EXPECT_EQ(pad(1, 0).level(), 100);
    EXPECT_EQ(pad(1, 0).noteNumber(), 127); // a reset keeps the note

    // One group of eleven steps, undone at once.
    undo->undo();
    EXPECT_EQ(pad(1, 0), before);
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(EditsTest, ApplyingToAllPadsIsUndoneByOneUndo) {
    const std::vector<Pad> before = kit(0).pads();
    // This edit gets a group of its own, so that undoing the loop below can be told apart from
    // undoing it.
    library->setPadLevel(0, 5, 40); // pad 5 already has the value to apply
    undo->endGroup();
    ASSERT_EQ(undo->undoGroupCount(), 1u);

    // Fourteen pads change from 100 to 40 and pad 5 stays as it is. No endGroup is called inside
    // the loop, so these edits share one group.
    for (std::int64_t i = 0; i < kit(0).padCount(); ++i)
        library->updatePad(0, i, [](Pad& p) { p.setLevel(40); });
    undo->endGroup();
    EXPECT_EQ(undo->undoGroupCount(), 2u);
    for (const Pad& p : kit(0).pads())
        EXPECT_EQ(p.level(), 40);

    undo->undo();
    // Pad 5 must still be 40: its value came from the earlier group, and the loop recorded nothing
    // for it that an undo could set back to 100.
    for (const Pad& p : kit(0).pads())
        EXPECT_EQ(p.level(), p.index == 5 ? 40 : 100) << p.index;
    undo->undo();
    EXPECT_EQ(kit(0).pads(), before);
}

TEST_F(EditsTest, UpdatePadThatChangesNothingRecordsNothing) {
    // Pad 3 already holds -1. Calling updatePad is therefore not an edit in itself; what matters
    // is whether the pad differs afterwards.
    library->updatePad(0, 3, [](Pad& p) { p.setWave(-1); });
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(kit(0).isDirty);
}

// ---- sample edits ----

TEST_F(EditsTest, SampleValuesAreWrittenUnclamped) {
    // Samples differ from pads here: a tag of 99 and a tempo of -5 are stored as given, where pad
    // values are held to a range.
    library->setWaveTag(200, 99);
    library->setWaveTempo(200, -5);
    library->setWaveBeat(200, 7);
    library->setWaveStart(200, 1000);
    library->setWaveEnd(200, 2000);
    const SpdNode& node = wave(200).node;
    EXPECT_EQ(textOf(node, "Tag"), "99");
    EXPECT_EQ(textOf(node, "Tempo"), "-5");
    EXPECT_EQ(textOf(node, "Beat"), "7");
    EXPECT_EQ(textOf(node, "Start"), "1000");
    EXPECT_EQ(textOf(node, "End"), "2000");
    EXPECT_TRUE(wave(200).isDirty);
    EXPECT_EQ(undo->undoActionName(), "Sound Change");
    // Five edits came before, so the last recorded change is the one looked at. Its id is the
    // sample's number.
    EXPECT_EQ(h.changesOf(Field::waves).back().ids, (std::vector<std::int64_t>{200}));
}

TEST_F(EditsTest, RenameWaveKeepsTwelveCodePoints) {
    // The name has fifteen characters and the last three, "s!!", are dropped.
    library->renameWave(1, "Fifteen chars!!");
    EXPECT_EQ(wave(1).name(), "Fifteen char");
    undo->undo();
    EXPECT_EQ(wave(1).name(), "Snare");
    EXPECT_TRUE(wave(1).isDirty);
    undo->redo();
    EXPECT_EQ(wave(1).name(), "Fifteen char");
}

TEST_F(EditsTest, SampleEditsOfAMissingSampleDoNothing) {
    library->setWaveTag(5, 1);
    library->renameWave(5, "x");
    library->setWaveTag(0, 0); // the value it holds
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(library->hasUnsavedChanges());
}

TEST_F(EditsTest, ReplaceWaveBringsBackTheWholeValue) {
    Wave old = wave(200);
    // The value is changed outside the library, so neither the pending flag nor tag 2 can be there
    // unless replaceWave takes over the entire value.
    old.isPending = true;
    old.node.setChildText("Tag", "2");
    // This puts a different tag in between, which the replacement has to overwrite. The sample
    // must end up dirty although the copy was made before any edit.
    library->setWaveTag(200, 1);
    library->replaceWave(200, old);
    EXPECT_TRUE(wave(200).isPending);
    EXPECT_TRUE(wave(200).isDirty);
    EXPECT_EQ(wave(200).tag(), 2);
}

// ---- tag rename ----

TEST(TagEdits, RenameTagWithUndoAndRedo) {
    LibraryHarness h;
    // Index 3 needs a longer tag list than the standard card's, for which 3 is already out of
    // range.
    CardBuilder(h.cardFolder()).tagList({"Kick", "Snare", "Tom", "Cymbal", "FX"});
    RolandLibrary& library = h.open(h.cardFolder());
    library.renameTag(3, "Crash");
    library.undoManager().endGroup();
    EXPECT_EQ(library.tagList()->name(3), "Crash");
    EXPECT_TRUE(library.tagList()->isDirty);
    EXPECT_EQ(library.undoManager().undoActionName(), "Tag Change");
    EXPECT_EQ(h.changesOf(Field::tagList).back().ids, (std::vector<std::int64_t>{3}));

    library.undoManager().undo();
    EXPECT_EQ(library.tagList()->name(3), "Cymbal");
    EXPECT_TRUE(library.tagList()->isDirty);
    library.undoManager().redo();
    EXPECT_EQ(library.tagList()->name(3), "Crash");
    library.undoManager().undo();
    EXPECT_EQ(library.tagList()->name(3), "Cymbal");
}

TEST(TagEdits, RenamesThatChangeNothingRecordNothing) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    // Tag 1 is already called "Snare", so this is a valid index with an unchanged name; the next
    // two calls use invalid indices.
    library.renameTag(1, "Snare");
    library.renameTag(3, "Out of range");
    library.renameTag(-1, "Negative");
    EXPECT_FALSE(library.undoManager().canUndo());
    EXPECT_FALSE(library.tagList()->isDirty);

    LibraryHarness empty;
    // The library is started without a card, so there is no tag list to rename in.
    empty.start().renameTag(0, "No tag list");
    EXPECT_FALSE(empty.library->undoManager().canUndo());
}

// ---- targets that have gone ----

TEST_F(EditsTest, UndoOfADeletedKitDoesNothingAndLeavesNoRedo) {
    library->setKitName(1, "Doomed");
    undo->endGroup();
    // Removing the kit leaves the rename in the history, where it now refers to a slot that no kit
    // has.
    library->removeKits(1);
    h.changes.clear();
    undo->undo();
    EXPECT_EQ(library->findKit(1), nullptr);
    // A step that finds no target is used up without leaving a redo step. The history is then
    // empty, so the removal recorded no step of its own.
    EXPECT_FALSE(undo->canRedo());
    EXPECT_FALSE(undo->canUndo());
    EXPECT_TRUE(h.changes.empty());
}

TEST_F(EditsTest, UndoOfARenamedThenDeletedSampleDoesNothing) {
    library->renameWave(200, "Renamed");
    undo->endGroup();
    library->deleteWave(200);
    // A copy of the deletions is taken, since the undo must neither bring the sample back nor take
    // it off this list.
    const auto deleted = library->pendingDeletions();
    h.changes.clear();
    undo->undo();
    EXPECT_FALSE(library->wave(200));
    EXPECT_EQ(library->pendingDeletions(), deleted);
    EXPECT_FALSE(undo->canRedo());
    EXPECT_TRUE(h.changes.empty());
}

TEST_F(EditsTest, UndoAfterOpeningAnotherCardChangesNothing) {
    library->setKitName(0, "Edited");
    library->setWaveTag(1, 2);
    library->renameTag(0, "Edited");
    undo->endGroup();

    // The second card has the same slots and numbers as the first. A step that outlived the load
    // would find a kit 0 to write its old value into, which the comparisons below would show.
    CardBuilder::standard(h.temp / "other");
    library->load(h.temp / "other");
    const std::vector<Kit> kits = library->kits();
    const std::vector<Wave> waves = library->waves();
    const TagList tags = *library->tagList();
    undo->undo();
    undo->redo();
    EXPECT_EQ(library->kits(), kits);
    EXPECT_EQ(library->waves(), waves);
    EXPECT_EQ(*library->tagList(), tags);
}

TEST_F(EditsTest, UndoStepsKeepCopiesNotReferences) {
    library->setKitName(0, "First");
    undo->endGroup();
    library->setKitName(0, "Second");
    undo->endGroup();
    library->setKitLevel(0, 10);
    undo->endGroup();
    // Two undos take back the level and then the name "Second". If the steps shared one kit
    // object, the name and level seen here would be those of a later state.
    undo->undo();
    undo->undo();
    EXPECT_EQ(kit(0).name(), "First");
    EXPECT_EQ(kit(0).level(), 100);
    undo->undo();
    EXPECT_EQ(kit(0).name(), "Rock");
}

} // namespace
} // namespace padwright::testing
