/*
 * Adds, copies and removes whole kits and pastes pads between them, on cards built for the single
 * test. New kits go into the lowest free slot from 0 to 999 and are marked dirty, and the kit list
 * stays sorted by slot. The clipboard sits between copyPads and pastePads: it holds pad values
 * taken at the time of copying, which are then written to the same indices of the target. Unlike
 * the edits of single values, duplicating and pasting leave no step in the undo history, so undo
 * passes over them.
 */
#include "library_harness.h"

#include <gtest/gtest.h>

namespace padwright::testing {
namespace {

// The slots come in the library's own order with duplicates kept, so a comparison also checks the
// sorting and shows two kits in one slot.
std::vector<std::int64_t> slotsOf(const RolandLibrary& library) {
    std::vector<std::int64_t> slots;
    for (const Kit& kit : library.kits())
        slots.push_back(kit.slot);
    return slots;
}

// A card with the given kits (slot and spec) and a tag list.
RolandLibrary& openKits(LibraryHarness& h, const std::vector<std::pair<std::int64_t, KitSpec>>& kits) {
    CardBuilder card(h.cardFolder());
    card.tagList();
    for (const auto& [slot, spec] : kits)
        card.kit(slot, spec);
    // The card is opened last because loading reads the files that the builder has written by
    // then.
    return h.open(h.cardFolder());
}

// ---- free slots ----

TEST(KitSlots, TheFirstFreeSlotIsTheLowestGap) {
    LibraryHarness h;
    RolandLibrary& library = openKits(h, {{0, {}}, {1, {}}, {3, {}}});
    EXPECT_EQ(library.firstFreeKitSlot(), 2);

    LibraryHarness negative;
    // Slot -1 is taken here, yet the search starts at 0, so a negative slot is neither offered nor
    // counted.
    EXPECT_EQ(openKits(negative, {{-1, {}}, {1, {}}}).firstFreeKitSlot(), 0);
}

TEST(KitSlots, NoSlotIsFreeWhenAllThousandAreTaken) {
    LibraryHarness h;
    RolandLibrary& library = openKits(h, {{0, {.name = "Base"}}});
    // Slot 0 is taken already, so the copies must fill 1 to 999 in order. The check inside the
    // loop stops at the first number that is skipped.
    for (int i = 1; i < 1000; ++i)
        ASSERT_EQ(library.duplicateKit(0, false), i);
    EXPECT_FALSE(library.firstFreeKitSlot());
    EXPECT_FALSE(library.duplicateKit(0, false));
    EXPECT_FALSE(library.createBlankKit());
    // The refused calls must not have added a kit either.
    EXPECT_EQ(library.kits().size(), 1000u);
}

// ---- duplication ----

struct NameCase {
    const char* source;
    const char* copy;
};

TEST(DuplicateKit, TheCopyIsNamedAfterItsSource) {
    // " Copy" is appended and the result cut to eight characters. "Kick Copy" has nine and loses
    // its last letter, "AB Copy" has seven and fits, and "Eight ch" fills all eight, so its copy
    // has the very same name.
    const NameCase cases[] = {
        {"Kick", "Kick Cop"}, {"AB", "AB Copy"}, {"Eight ch", "Eight ch"}, {"", " Copy"}};
    for (const auto& c : cases) {
        // A new card for every case keeps slot 1 free, so the copy is found there each time.
        LibraryHarness h;
        RolandLibrary& library = openKits(h, {{0, {.name = c.source, .subName = "Sub"}}});
        auto slot = library.duplicateKit(0, false);
        ASSERT_EQ(slot, 1);
        const Kit& copy = *library.findKit(1);
        EXPECT_EQ(copy.name(), c.copy);
        EXPECT_EQ(copy.subName(), "Sub");
        EXPECT_TRUE(copy.isDirty);
        EXPECT_FALSE(library.findKit(0)->isDirty);
    }
}

TEST(DuplicateKit, AShortNameIsFollowedByZeroCodes) {
    LibraryHarness h;
    RolandLibrary& library = openKits(h, {{0, {.name = "AB"}}});
    library.duplicateKit(0, false);
    const SpdNode& node = library.findKit(1)->node;
    // "AB Copy" takes up Nm0 to Nm6, with y in the last of these. Nm7 has to be written as 0 to
    // mark the unused place.
    EXPECT_EQ(node.child("Nm6")->text(), std::to_string('y'));
    EXPECT_EQ(node.child("Nm7")->text(), "0");
}

TEST(DuplicateKit, KeepsEverythingElseOfTheSource) {
    LibraryHarness h;
    KitSpec spec{.name = "Src", .level = 77, .tempo = 1405, .fx1Type = 4};
    spec.pads[3] = {.wave = 12, .subWave = 13, .level = 50, .noteNumber = 40};
    RolandLibrary& library = openKits(h, {{0, spec}});
    library.duplicateKit(0, false);
    // Both kits are taken as copies, since the duplicate is renamed below and the library's own
    // kit should stay as it is.
    Kit copy = *library.findKit(1);
    Kit source = *library.findKit(0);
    EXPECT_EQ(copy.pads(), source.pads());
    // With the source's name put back, the two trees must be equal. That shows the name to be the
    // one difference, without listing the other elements.
    copy.setName("Src");
    EXPECT_EQ(copy.node, source.node);
}

TEST(DuplicateKit, TheCopyTakesTheLowestFreeSlotAndTheListStaysSorted) {
    LibraryHarness h;
    RolandLibrary& library = openKits(h, {{0, {}}, {2, {}}, {9, {.name = "Last"}}});
    h.changes.clear();
    // The source is the last kit but its copy goes to slot 1, so it has to be inserted between 0
    // and 2 and not appended.
    EXPECT_EQ(library.duplicateKit(9, false), 1);
    EXPECT_EQ(slotsOf(library), (std::vector<std::int64_t>{0, 1, 2, 9}));
    EXPECT_EQ(library.findKit(1)->name(), "Last Cop");
    ASSERT_EQ(h.changesOf(Field::kits).size(), 1u);
    EXPECT_EQ(h.changesOf(Field::kits)[0].kind, Change::Kind::inserted);
    EXPECT_EQ(h.changesOf(Field::kits)[0].ids, (std::vector<std::int64_t>{1}));
}

TEST(DuplicateKit, MakesNoDocumentAndNoUndoStep) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    auto slot = library.duplicateKit(1, false);
    ASSERT_TRUE(slot);
    // The duplicate exists in memory alone: no document is kept for its slot, but the library
    // reports unsaved changes.
    EXPECT_EQ(library.kitDocs().count(*slot), 0u);
    EXPECT_FALSE(library.undoManager().canUndo());
    EXPECT_TRUE(library.hasUnsavedChanges());
}

TEST(DuplicateKit, AMissingSourceMakesNothing) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    EXPECT_FALSE(library.duplicateKit(7, false));
    EXPECT_EQ(slotsOf(library), (std::vector<std::int64_t>{0, 1}));
}

// ---- blank kits ----

TEST(BlankKit, CopiesTheLowestKitWithoutNamesOrSounds) {
    LibraryHarness h;
    KitSpec template5{
        .name = "Five", .subName = "Template", .level = 64, .tempo = 900, .fx1Type = 3, .fx2Type = 7};
    // Every pad gets a main and a sub sound, so that a -1 in the blank kit can come only from
    // clearing.
    for (std::size_t i = 0; i < template5.pads.size(); ++i)
        template5.pads[i] = {
            .wave = static_cast<std::int64_t>(i), .subWave = 300, .level = 80, .noteNumber = 36};
    RolandLibrary& library = openKits(h, {{5, template5}, {8, {.name = "Eight"}}});
    auto slot = library.createBlankKit();
    // The lowest kit, 5, serves as the template, while the blank kit takes the lowest free slot,
    // 0. Afterwards it is itself the lowest kit.
    ASSERT_EQ(slot, 0);

    // Both kits are looked up after the new one was inserted, because an insertion can move the
    // stored kits and leave older references invalid.
    const Kit& blank = *library.findKit(0);
    const Kit& source = *library.findKit(5);
    EXPECT_EQ(blank.name(), "");
    EXPECT_EQ(blank.subName(), "");
    // An empty name alone would also be read if the elements were gone. They must still be there
    // and hold 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(blank.node.child("Nm" + std::to_string(i))->text(), "0");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(blank.node.child("SubNm" + std::to_string(i))->text(), "0");
    EXPECT_EQ(blank.level(), 64);
    // The tempo is stored in tenths, so the 900 of the template reads as 90.0.
    EXPECT_EQ(blank.tempo(), 90.0);
    EXPECT_EQ(blank.fxType(1), 3);
    EXPECT_EQ(blank.fxType(2), 7);
    auto pads = blank.pads();
    auto sourcePads = source.pads();
    ASSERT_EQ(pads.size(), 15u);
    for (std::size_t i = 0; i < pads.size(); ++i) {
        EXPECT_EQ(pads[i].node.child("Wv")->text(), "-1");
        EXPECT_EQ(pads[i].node.child("SubWv")->text(), "-1");
        EXPECT_EQ(pads[i].level(), sourcePads[i].level());
        EXPECT_EQ(pads[i].noteNumber(), sourcePads[i].noteNumber());
    }
    EXPECT_TRUE(blank.isDirty);
}

TEST(BlankKit, AddsSoundElementsThatAreMissing) {
    LibraryHarness h;
    CardBuilder(h.cardFolder())
        .tagList()
        .file("KIT/kit002.spd", "<Kit>\n\t<PadPrm>\n\t\t<NoteNum>40</NoteNum>\n\t</PadPrm>\n</Kit>\n");
    RolandLibrary& library = h.open(h.cardFolder());
    ASSERT_EQ(library.createBlankKit(), 0);
    Pad pad = library.findKit(0)->pads()[0];
    // The template's pad has a note but no sound elements. This check comes first because the next
    // line dereferences the child.
    ASSERT_NE(pad.node.child("Wv"), nullptr);
    EXPECT_EQ(pad.node.child("Wv")->text(), "-1");
    EXPECT_EQ(pad.node.child("SubWv")->text(), "-1");
    EXPECT_EQ(pad.noteNumber(), 40);
}

TEST(BlankKit, NeedsAKitToCopy) {
    LibraryHarness h;
    EXPECT_FALSE(h.start().createBlankKit());
}

// ---- the pad clipboard ----

TEST(PadClipboard, CopyingAndPastingOntoTheSameKitChangesNothing) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.copyPads(0);
    ASSERT_TRUE(library.copiedPads());
    EXPECT_EQ(library.copiedPads()->size(), 15u);
    h.changes.clear();
    // The pads go back onto the kit they came from, so source and target are equal and no change
    // may be recorded or announced.
    library.pastePads(0);
    EXPECT_FALSE(library.findKit(0)->isDirty);
    EXPECT_TRUE(h.changesOf(Field::kits).empty());
}

TEST(PadClipboard, PastesOnlyTheIndicesTheTargetHas) {
    LibraryHarness h;
    KitSpec full{.name = "Full"};
    for (std::size_t i = 0; i < full.pads.size(); ++i)
        full.pads[i].wave = 200 + static_cast<std::int64_t>(i);
    KitSpec small{.name = "Small"};
    // The clipboard holds fifteen pads and this kit has nine, so those with indices 9 to 14 have
    // no target and are dropped; the kit must not grow.
    small.pads.resize(9);
    small.pads[4].wave = 204; // already equal to the source's pad 4
    RolandLibrary& library = openKits(h, {{0, full}, {1, small}});
    library.copyPads(0);
    library.pastePads(1);
    const Kit& target = *library.findKit(1);
    ASSERT_EQ(target.padCount(), 9);
    // The source gave pad i the sound 200 + i, so any shift between the indices would show here.
    for (const Pad& pad : target.pads())
        EXPECT_EQ(pad.wave(), 200 + pad.index);
    EXPECT_TRUE(target.isDirty);
    EXPECT_EQ(target.name(), "Small");
    EXPECT_FALSE(library.undoManager().canUndo());
}

TEST(PadClipboard, PastingAnEqualPadLeavesTheKitClean) {
    LibraryHarness h;
    KitSpec a{.name = "A"};
    a.pads[4].wave = 9;
    KitSpec b{.name = "B"};
    b.pads[4].wave = 9;
    RolandLibrary& library = openKits(h, {{0, a}, {1, b}});
    library.copyPads(0);
    // Pad 4 is equal in both kits, and 99 and -1 lie outside them. The kits differ in name, so the
    // equality of the pad alone decides.
    library.pastePads(1, std::vector<std::int64_t>{4, 99, -1});
    EXPECT_FALSE(library.findKit(1)->isDirty);
}

TEST(PadClipboard, TheClipboardHoldsThePadsAsTheyWereCopied) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.copyPads(0);
    // This edit follows the copying. Were the clipboard a view of kit 0, the paste would bring 1
    // to pad 5 instead of -1.
    library.setPadWave(0, 5, 1);
    library.pastePads(1);
    EXPECT_EQ(library.findKit(1)->pads()[5].wave(), -1);
    EXPECT_EQ(library.findKit(1)->pads()[2].wave(), 200);
    EXPECT_EQ(library.findKit(1)->pads()[2].subWave(), 1);
    // Pasting again still has the same pads.
    EXPECT_EQ(library.copiedPads()->at(2).wave(), 200);
}

TEST(PadClipboard, PastesTheGivenIndicesOnly) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.copyPads(0);
    // Kit 0 has a sound on pad 0 as well, so its absence in the target shows that the list of
    // indices limits the paste.
    library.pastePads(1, std::vector<std::int64_t>{1});
    EXPECT_EQ(library.findKit(1)->pads()[1].wave(), 1);
    EXPECT_EQ(library.findKit(1)->pads()[0].wave(), -1);
}

TEST(PadClipboard, PasteIsNotUndone) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    // A recorded edit before the paste gives undo something to take back, which shows that it
    // reaches past the paste.
    library.renameWave(1, "Renamed");
    library.undoManager().endGroup();
    library.copyPads(0);
    library.pastePads(1);
    library.undoManager().undo();
    EXPECT_EQ(library.wave(1)->name(), "Snare");        // the step before the paste
    EXPECT_EQ(library.findKit(1)->pads()[0].wave(), 0); // the paste stays
    EXPECT_FALSE(library.undoManager().canUndo());
}

TEST(PadClipboard, NothingToPasteOrNoTarget) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.pastePads(1); // nothing copied
    EXPECT_FALSE(library.findKit(1)->isDirty);
    library.copyPads(42); // no such kit: the clipboard stays empty
    EXPECT_FALSE(library.copiedPads());
    library.copyPads(0);
    library.copyPads(42); // and keeps what it held
    EXPECT_EQ(library.copiedPads()->size(), 15u);
    library.pastePads(42);
    EXPECT_FALSE(library.hasUnsavedChanges());
}

TEST(PadClipboard, AKitWithoutPadsGivesAnEmptyClipboard) {
    LibraryHarness h;
    KitSpec none{.name = "None"};
    none.pads.clear();
    RolandLibrary& library = openKits(h, {{0, none}});
    library.copyPads(0);
    // An empty clipboard differs from none: copying a kit without pads gives an empty list, while
    // nothing copied gives no value.
    ASSERT_TRUE(library.copiedPads());
    EXPECT_TRUE(library.copiedPads()->empty());
}

// ---- kit deletion ----

TEST(KitDeletion, RemovesEveryKitOfTheSlotAndItsDocument) {
    LibraryHarness h;
    // The file kit1.spd gives slot 1 a second kit beside the one from the builder, so two files
    // share a number.
    CardBuilder(h.cardFolder()).tagList().kit(1).kit(2).file("KIT/kit1.spd", kitFileText({}));
    RolandLibrary& library = h.open(h.cardFolder());
    ASSERT_EQ(slotsOf(library), (std::vector<std::int64_t>{1, 1, 2}));
    library.removeKits(1);
    // Removing the kits and removing their document are separate calls, and both are needed before
    // the slot has left no trace.
    library.removeKitDocument(1);
    EXPECT_EQ(slotsOf(library), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(library.kitDocs().count(1), 0u);
    // Two kits went, but a single removal is announced for the slot.
    ASSERT_EQ(h.changesOf(Field::kits).size(), 1u);
    EXPECT_EQ(h.changesOf(Field::kits)[0].kind, Change::Kind::removed);
    EXPECT_EQ(library.firstFreeKitSlot(), 0);
    // The removal itself does not count as an unsaved change, and the remaining kit 2 was never
    // edited.
    EXPECT_FALSE(library.hasUnsavedChanges());
}

} // namespace
} // namespace padwright::testing
