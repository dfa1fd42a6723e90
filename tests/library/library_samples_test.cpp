/*
 * These tests import, delete, look up and duplicate samples, and check both the library's state
 * and the files behind it. An imported sample is pending: its audio is copied to a staging folder
 * and the card stays unchanged until a save. Deleting a saved sample likewise only records the
 * deletion until then. Import picks a number and a file name first, copies in the background and
 * adds the sample on the main queue, so some tests run the background work by hand to step in
 * between. Duplication goes through the same staging and then copies timing settings as a separate
 * undoable step.
 */
#include "save_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;

// Both messages are written out here in full, so a change of the wording in the library shows up
// as a failing test.
constexpr std::string_view kNotLoaded = "No SPD-SX folder has been loaded yet.";
constexpr std::string_view kNoFreeSlot = "No free sample slots on the card (every bank folder is full).";

// A card with a tag list and the given samples, each with an audio file named after it.
CardBuilder cardWithSamples(const fs::path& root, const std::vector<std::int64_t>& numbers) {
    CardBuilder card(root);
    card.tagList();
    for (std::int64_t g : numbers) {
        // Bank folders have at least two digits: sample 205 gets "02/s205.wav" and sample 1200
        // gets "12/s1200.wav".
        std::string path = (g / 100 < 10 ? "0" : "") + std::to_string(g / 100) + "/s" +
                           std::to_string(g) + ".wav";
        card.wave(g / 100, g % 100, {.name = "S" + std::to_string(g), .path = path}, "RIFF");
    }
    return card;
}

// Both ends are included, so range(200, 299) gives the 100 numbers that fill bank 2.
std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> numbers;
    for (std::int64_t g = from; g <= to; ++g)
        numbers.push_back(g);
    return numbers;
}

// Puts the source outside the card, so that an import has to copy it. Calling it again with the
// same name overwrites the earlier file.
fs::path sourceFile(LibraryHarness& h, std::string_view name, std::string_view bytes = "RIFF new") {
    fs::path file = h.temp / "sources" / name;
    writeFile(file, bytes);
    return file;
}

// Takes the list itself and keeps its order, so the comparisons also show where a new sample was
// inserted.
std::vector<std::int64_t> numbersOf(const std::vector<Wave>& waves) {
    std::vector<std::int64_t> numbers;
    for (const Wave& wave : waves)
        numbers.push_back(wave.globalIndex());
    return numbers;
}

// ---- numbering ----

struct NumberingCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* label;
    std::vector<std::int64_t> present;
    std::int64_t expected;
};

class ImportNumbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(ImportNumbering, TakesTheFirstFreeNumberOfBanksTwoAndAbove) {
    LibraryHarness h;
    cardWithSamples(h.cardFolder(), GetParam().present);
    h.open(h.cardFolder());
    auto imported = importNow(h, sourceFile(h, "kick.wav"), "kick");
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ((*imported.result)->value(), GetParam().expected);
    const Wave* wave = h.library->findWave(GetParam().expected);
    ASSERT_NE(wave, nullptr);
    // The folder in the path follows from the number that was assigned, so 300 has to give
    // "03/kick.wav". A sample stored under another bank's folder would fail here.
    std::string bank = GetParam().expected / 100 < 10 ? "0" + std::to_string(GetParam().expected / 100)
                                                       : std::to_string(GetParam().expected / 100);
    EXPECT_EQ(wave->path(), bank + "/kick.wav");
}

// In the first case banks 0 and 1 have plenty of gaps, yet the import goes to 200. The others show
// that the lowest gap is used before the end of the list, and that a full bank leads on to the
// next.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportNumbering,
    ::testing::Values(NumberingCase{"onlyBanksZeroAndOne", {0, 1, 5, 100, 199}, 200},
                      NumberingCase{"gapAt202", {0, 200, 201, 203}, 202},
                      NumberingCase{"fullBankTwo", range(200, 299), 300},
                      NumberingCase{"bankThreeHasAGap", [] {
                                        // Numbers 200 to 350 and 352 are taken, which leaves 351
                                        // as a single hole in bank 3.
                                        auto n = range(200, 350);
                                        n.push_back(352);
                                        return n;
                                    }(),
                                    351}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SampleImport, FailsWithoutAFreeNumberAndAddsNothing) {
    LibraryHarness h;
    // Fills banks 2 to 99 with 9800 samples. The numbers stop at 99 × 100 + 99, and the import
    // must report this instead of going on to bank 100 or falling back to banks 0 and 1.
    cardWithSamples(h.cardFolder(), range(200, 9999));
    h.open(h.cardFolder());
    const std::size_t before = h.library->waves().size();
    auto imported = importNow(h, sourceFile(h, "kick.wav"), "kick");
    EXPECT_EQ(imported.error(), kNoFreeSlot);
    EXPECT_EQ(h.library->waves().size(), before);
    // The failure comes without a staged entry, so nothing is left behind for a later save to pick
    // up.
    EXPECT_TRUE(h.library->stagedAudioFiles().empty());
}

TEST(SampleImport, FailsWithoutACard) {
    LibraryHarness h;
    // Starts the library without opening a card, which is the state the message describes.
    h.start();
    auto imported = importNow(h, sourceFile(h, "kick.wav"), "kick");
    EXPECT_EQ(imported.error(), kNotLoaded);
    EXPECT_TRUE(h.library->waves().empty());
}

// Covers everything a single import leaves behind: the flags, the new element tree, the position
// in the list, the staged file and the untouched card.
TEST(SampleImport, AddsADirtyPendingSampleWithTheNewTreeAndAStagedCopy) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    auto imported = importNow(h, sourceFile(h, "kick.wav", "RIFF kick bytes"), "Big Kick", 3);
    ASSERT_TRUE(imported.ok()) << imported.error();
    ASSERT_EQ((*imported.result)->value(), 201);

    const Wave* wave = library.findWave(201);
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->isDirty);
    EXPECT_TRUE(wave->isPending);
    std::vector<std::string> names;
    for (const SpdNode& child : wave->node.nodes()) {
        names.emplace_back(child.name());
        // Elements made in memory carry no whitespace of their own, unlike those that were parsed
        // from a file with line breaks.
        EXPECT_FALSE(child.leadingWhitespace());
    }
    std::vector<std::string> expected;
    // The name is stored in twelve elements, Nm0 to Nm11, which precede the other settings. The
    // order counts, as the whole list of names is compared.
    for (int i = 0; i < 12; ++i)
        expected.push_back("Nm" + std::to_string(i));
    for (const char* name : {"Tag", "Tempo", "Beat", "Measure", "Start", "End", "Path"})
        expected.emplace_back(name);
    EXPECT_EQ(wave->node.name(), "WvPrm");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(wave->name(), "Big Kick");
    EXPECT_EQ(wave->tag(), 3);
    EXPECT_EQ(wave->tempo(), 1200);
    EXPECT_EQ(wave->beat(), 4);
    EXPECT_EQ(wave->node.intValue("Measure", -1), 0);
    EXPECT_EQ(wave->path(), "02/kick.wav");

    EXPECT_EQ(numbersOf(library.waves()), (std::vector<std::int64_t>{0, 1, 200, 201}));
    fs::path staged = library.stagingDir() / "02" / "kick.wav";
    ASSERT_EQ(library.stagedAudioFiles().count(201), 1u);
    EXPECT_EQ(library.stagedAudioFiles().at(201), staged);
    EXPECT_EQ(readFile(staged), "RIFF kick bytes");
    // While a sample is pending, its audio has to be played and copied from the staging folder,
    // because the card does not have the file yet.
    EXPECT_EQ(library.audioURL(*wave), staged);
    // There is no document yet, since none was read for this sample.
    EXPECT_FALSE(library.waveDocs().contains(201));
    // An import is not an undoable step, so undo cannot remove a sample whose audio has already
    // been staged.
    EXPECT_FALSE(library.undoManager().canUndo());
    // Nothing reached the card.
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/PRM/02/01.spd"));
}

TEST(SampleImport, ObserversToldOfTheNewSampleFindItsAudio) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    std::optional<fs::path> seen;
    // The observer asks for the audio while the insertion is being announced. The staged entry
    // must therefore be in place before the sample is announced, or the observer would be sent to
    // the card for a file that is not there.
    Subscription watch = library.subscribe([&](const Change& change) {
        if (change.field == Field::waves && change.kind == Change::Kind::inserted)
            seen = library.audioURL(*library.findWave(change.ids.at(0)));
    });
    ASSERT_TRUE(importNow(h, sourceFile(h, "kick.wav"), "kick").ok());
    EXPECT_EQ(seen, library.stagingDir() / "02" / "kick.wav");
}

TEST(SampleImport, KeepsTheFirstTwelveCharactersOfTheName) {
    LibraryHarness h;
    h.openStandardCard();
    // The name has 15 characters and is cut after the twelfth, which gives "Fifteen char".
    auto imported = importNow(h, sourceFile(h, "long.wav"), "Fifteen chars!!");
    ASSERT_TRUE(imported.ok());
    EXPECT_EQ(h.library->findWave(201)->name(), "Fifteen char");
}

TEST(SampleImport, ReplacesAStagedFileOfTheSameNameLeftFromEarlier) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    // This file lies in the staging folder without belonging to any sample. It does not count as a
    // taken name, so the import overwrites it and does not move on to a numbered name.
    writeFile(library.stagingDir() / "02" / "kick.wav", "old staged bytes");
    auto imported = importNow(h, sourceFile(h, "kick.wav", "fresh"), "kick");
    ASSERT_TRUE(imported.ok());
    EXPECT_EQ(readFile(library.stagingDir() / "02" / "kick.wav"), "fresh");
}

TEST(SampleImport, AFailedCopyAddsNothingAndFreesTheNumber) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    fs::path missing = h.temp / "sources" / "missing.wav";
    auto failed = importNow(h, missing, "missing");
    EXPECT_EQ(failed.error(), "Couldn't read \"" + missing.string() + "\": No such file or directory");
    EXPECT_EQ(library.findWave(201), nullptr);
    EXPECT_TRUE(library.stagedAudioFiles().empty());

    // The source now exists under the name that failed before. Getting 201 and the plain
    // "02/missing.wav" shows that the failed import gave back both its number and its file name.
    auto next = importNow(h, sourceFile(h, "missing.wav"), "found");
    ASSERT_TRUE(next.ok());
    EXPECT_EQ((*next.result)->value(), 201);
    EXPECT_EQ(library.findWave(201)->path(), "02/missing.wav");
}

TEST(SampleImport, RefusesAFolderAsTheSource) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    fs::path folder = h.temp / "sources" / "folder.wav";
    fs::create_directories(folder);
    auto failed = importNow(h, folder, "folder");
    // A folder can carry a sound file's name, so the type is found out when reading. The import
    // has to fail then and leave no sample behind.
    EXPECT_EQ(failed.error(), "Couldn't read \"" + folder.string() + "\": Is a directory");
    EXPECT_EQ(library.findWave(201), nullptr);
}

TEST(SampleImport, ConcurrentImportsGetDifferentNumbersAndFileNames) {
    // In manual mode the copies wait until runAll(), which lets the test look at the state between
    // choosing a number and finishing the copy.
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = h.openStandardCard();
    Captured<std::int64_t> first, second;
    library.importSample(sourceFile(h, "kick.wav", "one"), "one", 0, first.callback());
    library.importSample(sourceFile(h, "kick.wav", "two"), "two", 0, second.callback());
    // The second import chose its number and name while the first one was still copying.
    EXPECT_EQ(h.platform.background.waitingCount(), 2u);
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_TRUE(first.ok() && second.ok());
    // Neither sample is in the list while both copies wait, so the second import has to take the
    // first one's reserved number and name into account. Otherwise both would end up as 201 with
    // the same staged file.
    EXPECT_EQ((*first.result)->value(), 201);
    EXPECT_EQ((*second.result)->value(), 202);
    EXPECT_EQ(library.findWave(201)->path(), "02/kick.wav");
    EXPECT_EQ(library.findWave(202)->path(), "02/kick_01.wav");
    EXPECT_NE(library.stagedAudioFiles().at(201), library.stagedAudioFiles().at(202));
}

TEST(SampleImport, AnImportFinishingAfterAnotherCardWasOpenedAddsNothing) {
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = h.openStandardCard();
    Captured<std::int64_t> imported;
    library.importSample(sourceFile(h, "kick.wav"), "kick", 0, imported.callback());
    fs::path other = h.temp / "other";
    cardWithSamples(other, {0});
    // The other card is loaded while the copy is still waiting. When it finishes, number 201
    // refers to a card that is no longer open, so the result has to be dropped.
    library.load(other);
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    EXPECT_FALSE(imported.ok());
    // The caller must be told that nothing was added. The wording is left open here.
    EXPECT_FALSE(imported.error().empty());
    EXPECT_EQ(numbersOf(library.waves()), (std::vector<std::int64_t>{0}));
    EXPECT_TRUE(library.stagedAudioFiles().empty());
}

TEST(SampleImport, AnImportFinishingAfterTheSameFolderWasOpenedAgainAddsNothing) {
    // The folder may now hold another card (a different SD card mounted at the same place), so
    // a number chosen on the old state must not be used.
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = h.openStandardCard();
    // Counting is enough here, because the same folder brings back the same samples and a stale
    // import would add one more.
    const std::size_t before = library.waves().size();
    Captured<std::int64_t> imported;
    library.importSample(sourceFile(h, "kick.wav"), "kick", 0, imported.callback());
    library.load(*library.rootURL());
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    EXPECT_FALSE(imported.ok());
    EXPECT_EQ(library.waves().size(), before);
    EXPECT_TRUE(library.stagedAudioFiles().empty());
}

// ---- file names ----

TEST(SampleImport, NamesTakenByASampleOrTheCardFolderGetANumberedSuffix) {
    // A name is taken if a sample uses it or if the file merely exists on the card. Here kick.wav
    // belongs to sample 200 and kick_01.wav to no sample, so the next free name is kick_02.wav.
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList()
        .wave(2, 0, {.name = "Kick", .path = "02/kick.wav"}, "RIFF")
        .audio("02/kick_01.wav");
    RolandLibrary& library = h.open(h.cardFolder());
    EXPECT_EQ(library.uniqueFileName("kick.wav", 2), "kick_02.wav");
    // Each bank has its own folder, so names taken in bank 2 are free in bank 3.
    EXPECT_EQ(library.uniqueFileName("kick.wav", 3), "kick.wav");
    // An existing suffix is not continued: "kick_01" is treated as a plain name and gets its own
    // counter.
    EXPECT_EQ(library.uniqueFileName("kick_01.wav", 2), "kick_01_01.wav");

    auto imported = importNow(h, sourceFile(h, "kick.wav"), "kick");
    ASSERT_TRUE(imported.ok());
    EXPECT_EQ(library.findWave(201)->path(), "02/kick_02.wav");
}

TEST(SampleImport, AFileWithoutExtensionGetsTheSuffixAtTheEnd) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    ASSERT_TRUE(importNow(h, sourceFile(h, "snare"), "snare").ok());
    ASSERT_TRUE(importNow(h, sourceFile(h, "snare"), "snare").ok());
    EXPECT_EQ(library.findWave(201)->path(), "02/snare");
    // Without an extension there is no dot to insert the suffix in front of, so it simply goes at
    // the end.
    EXPECT_EQ(library.findWave(202)->path(), "02/snare_01");
}

TEST(SampleImport, TheCounterGrowsPastTwoDigits) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList().audio("02/hat.wav");
    // Takes all names from hat_01.wav to hat_99.wav in addition to hat.wav. Two digits are a
    // minimum width and not a limit, so the search goes on to 100.
    for (int k = 1; k <= 99; ++k)
        card.audio("02/hat_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".wav");
    RolandLibrary& library = h.open(h.cardFolder());
    EXPECT_EQ(library.uniqueFileName("hat.wav", 2), "hat_100.wav");
}

// ---- deletion ----

TEST(SampleDeletion, SamplesOfBanksZeroAndOneStay) {
    // Covers number 0 as well as a sample in bank 1, as the protection applies to both banks. The
    // request is dropped without an error.
    LibraryHarness h;
    cardWithSamples(h.cardFolder(), {0, 105, 200});
    RolandLibrary& library = h.open(h.cardFolder());
    library.deleteWave(105);
    library.deleteWave(0);
    EXPECT_EQ(numbersOf(library.waves()), (std::vector<std::int64_t>{0, 105, 200}));
    EXPECT_TRUE(library.pendingDeletions().empty());
    EXPECT_TRUE(library.waveDocs().contains(105));
    // Nothing is announced either, so observers do not refresh for a deletion that was refused.
    EXPECT_TRUE(h.changes.empty());
}

TEST(SampleDeletion, ASavedSampleWaitsForTheSaveAndLosesItsDocument) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    // A copy and not a pointer, because deleteWave takes the sample out of the list that findWave
    // points into.
    Wave before = *library.findWave(200);
    library.deleteWave(200);
    EXPECT_EQ(library.findWave(200), nullptr);
    ASSERT_EQ(library.pendingDeletions().count(200), 1u);
    // The complete sample is kept with the pending deletion, not just its number.
    EXPECT_EQ(library.pendingDeletions().at(200), before);
    EXPECT_FALSE(library.waveDocs().contains(200));
    EXPECT_TRUE(library.hasUnsavedChanges());
    EXPECT_FALSE(library.undoManager().canUndo());
    // The pad that used it keeps its number.
    EXPECT_EQ(library.findKit(0)->pads()[2].wave(), 200);
    // The card is untouched until the save.
    EXPECT_TRUE(fs::exists(h.cardFolder() / "WAVE/PRM/02/00.spd"));
}

TEST(SampleDeletion, APendingSampleTakesItsStagedFileWithIt) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    ASSERT_TRUE(importNow(h, sourceFile(h, "kick.wav"), "kick").ok());
    // Fetched before the deletion, because the entry that holds the path is removed together with
    // the sample.
    fs::path staged = library.stagedAudioFiles().at(201);
    library.deleteWave(201);
    EXPECT_EQ(library.findWave(201), nullptr);
    // No deletion needs to be recorded, as the sample never reached the card. With its staged file
    // gone as well, the library is back to having no unsaved changes.
    EXPECT_TRUE(library.pendingDeletions().empty());
    EXPECT_TRUE(library.stagedAudioFiles().empty());
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_FALSE(library.hasUnsavedChanges());
}

TEST(SampleDeletion, ASampleMarkedPendingAgainByAnUndoAfterItsSaveIsRemovedFromTheCard) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    ASSERT_TRUE(importNow(h, sourceFile(h, "kick.wav"), "kick").ok());
    library.renameWave(201, "Kick");
    // Ends the undo step of the rename before the save, so that the undo below takes back exactly
    // this rename.
    library.undoManager().endGroup();
    ASSERT_TRUE(saveNow(h).ok());
    ASSERT_TRUE(fs::exists(h.cardFolder() / "WAVE/DATA/02/kick.wav"));
    // The undo puts back the value recorded before the save, pending mark included, while the
    // sample's files are on the card and its staged entry is gone.
    library.undoManager().undo();
    ASSERT_TRUE(library.findWave(201)->isPending);
    ASSERT_FALSE(library.stagedAudioFiles().contains(201));

    // The pending mark alone would suggest that there is nothing on the card to remove. The
    // missing staged entry shows otherwise, so the deletion has to be recorded, or the files would
    // stay on the card after the save.
    library.deleteWave(201);
    EXPECT_TRUE(library.pendingDeletions().contains(201));
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/PRM/02/01.spd"));
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/DATA/02/kick.wav"));
    EXPECT_FALSE(library.hasUnsavedChanges());
}

TEST(SampleDeletion, UnknownNumbersChangeNothing) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.deleteWave(4242);
    EXPECT_EQ(numbersOf(library.waves()), (std::vector<std::int64_t>{0, 1, 200}));
    EXPECT_TRUE(library.pendingDeletions().empty());
}

// Until the save, number 201 stands for two things at once: the old sample waiting to be removed
// and the new one waiting to be written.
TEST(SampleDeletion, TheNumberOfADeletedSampleIsTakenAgain) {
    LibraryHarness h;
    cardWithSamples(h.cardFolder(), {200, 201, 202});
    RolandLibrary& library = h.open(h.cardFolder());
    library.deleteWave(201);
    auto imported = importNow(h, sourceFile(h, "new.wav"), "new");
    ASSERT_TRUE(imported.ok());
    EXPECT_EQ((*imported.result)->value(), 201);
    EXPECT_TRUE(library.pendingDeletions().contains(201));
}

// ---- usages ----

TEST(SampleUsages, ListsKitsInOrderAndTheMainSoundBeforeTheSub) {
    // Kit 12 is written before kit 2, and both use sample 205. Sample 206 on another pad of kit 2
    // must not appear in the result.
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    KitSpec twelve;
    twelve.name = "Twelve";
    twelve.pads[3].wave = 205;
    twelve.pads[3].subWave = 205;
    KitSpec two;
    two.name = "Two";
    two.pads[14].subWave = 205;
    two.pads[0].wave = 206;
    card.tagList().kit(12, twelve).kit(2, two);
    RolandLibrary& library = h.open(h.cardFolder());

    std::vector<std::string> ids;
    for (const WaveUsage& usage : library.usages(205))
        ids.push_back(usage.id() + " " + usage.kitName);
    // The id joins the slot, the pad index and whether the sub sound is meant. A pad that uses the
    // sample for both sounds gives two entries, and kit 2 comes before kit 12 because slots are
    // compared as numbers.
    EXPECT_EQ(ids, (std::vector<std::string>{"2-14-true Two", "12-3-false Twelve", "12-3-true Twelve"}));
    EXPECT_TRUE(library.usages(999).empty());
}

// ---- duplication ----

struct DuplicateCase {
    const char* label;
    std::string name;
    std::string expectedName;
};

class SampleDuplicationName : public ::testing::TestWithParam<DuplicateCase> {};

// The copy goes through the same steps as an import: next free number, numbered file name and
// staged audio. Name and tag are the parts derived from the original.
TEST_P(SampleDuplicationName, AppendsCopyWithinTwelveCharactersAndKeepsTheTag) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList().wave(2, 0, {.name = GetParam().name, .tag = 5, .path = "02/a.wav"}, "RIFF a");
    RolandLibrary& library = h.open(h.cardFolder());
    Captured<void> duplicated;
    library.duplicateWave(200, duplicated.callback());
    h.platform.mainQueue.pump();
    ASSERT_TRUE(duplicated.ok()) << duplicated.error();
    const Wave* copy = library.findWave(201);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), GetParam().expectedName);
    EXPECT_EQ(copy->tag(), 5);
    EXPECT_EQ(copy->path(), "02/a_01.wav");
    EXPECT_EQ(readFile(library.stagedAudioFiles().at(201)), "RIFF a");
    // Access to the source was started and ended again.
    EXPECT_EQ(h.platform.bookmarks.accessStarted, std::vector<fs::path>{h.cardFolder() / "WAVE/DATA/02/a.wav"});
    // Comparing the two lists shows that each started access was ended, for the same path.
    EXPECT_EQ(h.platform.bookmarks.accessStopped, h.platform.bookmarks.accessStarted);
}

// " Copy" adds five characters. "Kick Copy" fits with nine, "Snare Top Copy" would need 14 and is
// cut to "Snare Top Co", and a name of twelve characters has no room left, so the copy has the
// same name as the original.
INSTANTIATE_TEST_SUITE_P(Cases, SampleDuplicationName,
                         ::testing::Values(DuplicateCase{"short", "Kick", "Kick Copy"},
                                           DuplicateCase{"shortened", "Snare Top", "Snare Top Co"},
                                           DuplicateCase{"full", "TwelveLetter", "TwelveLetter"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The samples 201 to 205 are there to fill the numbers after the loop, so the copy lands at 206,
// still in bank 2.
TEST(SampleDuplication, CopiesTheTimingOfALoopAsOneUndoableStep) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList()
        .wave(2, 0, {.name = "Loop", .tempo = 1400, .beat = 3, .measure = true, .start = 10, .end = 900,
                     .path = "02/loop.wav"},
              "RIFF")
        .wave(2, 1, {.name = "A", .path = "02/a.wav"}, "RIFF")
        .wave(2, 2, {.name = "B", .path = "02/b.wav"}, "RIFF")
        .wave(2, 3, {.name = "C", .path = "02/c.wav"}, "RIFF")
        .wave(2, 4, {.name = "D", .path = "02/d.wav"}, "RIFF")
        .wave(2, 5, {.name = "E", .path = "02/e.wav"}, "RIFF")
        .wave(7, 0, {.name = "F", .path = "07/f.wav"}, "RIFF");
    RolandLibrary& library = h.open(h.cardFolder());
    Captured<void> duplicated;
    library.duplicateWave(200, duplicated.callback());
    h.platform.mainQueue.pump();
    ASSERT_TRUE(duplicated.ok()) << duplicated.error();

    const Wave* copy = library.findWave(206);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tempo(), 1400);
    EXPECT_EQ(copy->beat(), 3);
    EXPECT_EQ(copy->start(), 10);
    EXPECT_EQ(copy->end(), 900);
    EXPECT_EQ(library.undoManager().undoActionName(), "Sound Change");
    // Undo takes back the timing only. The copied sample remains with the values of a fresh
    // import, tempo 1200, beat 4 and start and end 0, because adding it was not part of the step.
    library.undoManager().undo();
    // Looked up again, since a pointer from before the undo may no longer point to the current
    // sample.
    copy = library.findWave(206);
    EXPECT_EQ(copy->tempo(), 1200);
    EXPECT_EQ(copy->beat(), 4);
    EXPECT_EQ(copy->start(), 0);
    EXPECT_EQ(copy->end(), 0);
    EXPECT_TRUE(copy->isDirty);
    EXPECT_TRUE(copy->isPending);
}

TEST(SampleDuplication, WithoutLoopSettingsNothingIsRecorded) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList().wave(2, 0, {.name = "Hit", .tempo = 1400, .path = "02/hit.wav"}, "RIFF");
    RolandLibrary& library = h.open(h.cardFolder());
    Captured<void> duplicated;
    library.duplicateWave(200, duplicated.callback());
    h.platform.mainQueue.pump();
    ASSERT_TRUE(duplicated.ok());
    // A different tempo alone does not make the sample a loop. The copy keeps the import default
    // of 1200, and no empty step appears in the undo history.
    EXPECT_EQ(library.findWave(201)->tempo(), 1200);
    EXPECT_FALSE(library.undoManager().canUndo());
}

// The original exists only in the staging folder. Its file name is taken there too, so the copy
// gets the suffix _01.
TEST(SampleDuplication, APendingSampleIsCopiedFromItsStagedFile) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    ASSERT_TRUE(importNow(h, sourceFile(h, "kick.wav", "staged kick"), "kick").ok());
    Captured<void> duplicated;
    library.duplicateWave(201, duplicated.callback());
    h.platform.mainQueue.pump();
    ASSERT_TRUE(duplicated.ok()) << duplicated.error();
    EXPECT_EQ(library.findWave(202)->path(), "02/kick_01.wav");
    EXPECT_EQ(readFile(library.stagedAudioFiles().at(202)), "staged kick");
}

TEST(SampleDuplication, AnUnknownNumberCompletesWithoutDoingAnything) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    Captured<void> duplicated;
    // The callback is still called and reports success, so a caller waiting for it does not hang.
    library.duplicateWave(777, duplicated.callback());
    h.platform.mainQueue.pump();
    EXPECT_TRUE(duplicated.ok());
    EXPECT_EQ(library.waves().size(), 3u);
}

TEST(SampleDuplication, ASampleWhoseAudioCannotBeLocatedFailsAsNotLoaded) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    // The path leads out of the card's audio folder, so no audio location is given for it.
    // Duplication then ends with the not-loaded message, although a card is open.
    card.tagList().wave(2, 0, {.name = "Odd", .path = "../outside.wav"});
    RolandLibrary& library = h.open(h.cardFolder());
    Captured<void> duplicated;
    library.duplicateWave(200, duplicated.callback());
    h.platform.mainQueue.pump();
    EXPECT_EQ(duplicated.error(), kNotLoaded);
    EXPECT_EQ(library.waves().size(), 1u);
}

TEST(SampleTiming, CopyKeepsElementsInPlaceAndAppendsMissingOnes) {
    Wave target;
    target.node = SpdNode::container("WvPrm", {SpdNode::leaf("End", "7"), SpdNode::leaf("Tempo", "1000")});
    SpdNode source = SpdNode::container("WvPrm", {SpdNode::leaf("Tempo", "1400"), SpdNode::leaf("Start", "5")});
    // "End" and "Tempo" exist in the target and keep their places; the source has no "End", so its
    // 7 becomes the default 0. "Beat" and "Start" are missing in the target and are added after
    // them, in that order.
    target.copyTimingParameters(source);
    std::vector<std::string> order;
    for (const SpdNode& child : target.node.nodes())
        order.push_back(std::string(child.name()) + "=" + std::string(child.text()));
    // Beat and End fall back to their defaults, 4 and 0.
    EXPECT_EQ(order, (std::vector<std::string>{"End=0", "Tempo=1400", "Beat=4", "Start=5"}));
}

} // namespace
} // namespace padwright::testing
