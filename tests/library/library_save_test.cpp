/*
 * Tests what saving a card through RolandLibrary does: which files appear, change or vanish, what
 * state the library keeps after success or failure, how the backup is replaced, and how edits made
 * during a save are treated. A typical test opens a card in a LibraryHarness, edits it in memory,
 * saves, and compares bytes on disk with the library's documents. In manual mode
 * background.runAll() runs the worker and mainQueue.pump() then hands its result to the library,
 * so a callback is checked after both, in that order. Sample numbers are bank times 100 plus file:
 * 205 is WAVE/PRM/02/05.spd.
 */
#include "save_fixtures.h"

#include "format/wavelist.h"

#include <gtest/gtest.h>

#include "library/file_ops.h"

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;

// A successful save writes these three even when nothing was edited, as the "nothing" case below
// shows. The standard card starts without them, so the file set cases expect them as new files.
const std::set<std::string> kWavelists = {"SYSTEM/wavelist_name.spd", "SYSTEM/wavelist_tagname.spd",
                                          "SYSTEM/wavelist_tagnum.spd"};

fs::path backupOf(const LibraryHarness& h) {
    return h.platform.folders.documentsFolder / "Padwright Backup";
}

// The card files a backup copies: everything below KIT, WAVE/PRM and SYSTEM.
std::map<std::string, std::string> backedUpPart(const fs::path& root) {
    std::map<std::string, std::string> files;
    // The keys are paths relative to the root, so the result for a card folder can be compared
    // directly with filesBelow() of the backup folder.
    for (const auto& [path, bytes] : filesBelow(root))
        if (path.starts_with("KIT/") || path.starts_with("WAVE/PRM/") || path.starts_with("SYSTEM/"))
            files.emplace(path, bytes);
    return files;
}

// Calls performExport() with a snapshot built by hand, which allows a pending sample whose path
// ends in a slash. "02/" has an empty file name, so there is nowhere to put the staged audio; the
// export has to throw before the parameter file is written, or the card would list a sample
// without sound.
TEST(Save, APendingSampleWhoseAudioPathNamesNoFileFailsTheSave) {
    TempFolder temp;
    CardBuilder card(temp / "card");
    card.tagList();
    writeFile(temp / "staged.wav", "RIFF");
    RolandLibrary::SaveSnapshot snapshot;
    snapshot.root = temp / "card";
    snapshot.backupBeforeSave = false;
    Wave wave{2, 0, SpdNode::container("WvPrm", {SpdNode::leaf("Path", "02/")}), true, true};
    snapshot.waves = {wave};
    snapshot.allWaves = std::make_shared<const std::vector<Wave>>(std::vector<Wave>{wave});
    // The key must be the sample's number, here bank 2 and file 0, so 2 * 100 + 0 = 200.
    snapshot.stagedAudioFiles = {{200, temp / "staged.wav"}};
    EXPECT_THROW((void)RolandLibrary::performExport(snapshot), FileError);
    EXPECT_FALSE(fs::exists(temp / "card" / "WAVE" / "PRM" / "02" / "00.spd"));
}

// The refusal comes before the exporting flag is touched: no change of isExporting is reported, so
// an observer does not see it flicker on and off.
TEST(Save, WithoutACardFailsAndNeverStarts) {
    LibraryHarness h;
    h.start();
    auto saved = saveNow(h);
    EXPECT_EQ(saved.error(), "No SPD-SX folder has been loaded yet.");
    EXPECT_FALSE(h.library->isExporting());
    EXPECT_TRUE(h.changesOf(Field::isExporting).empty());
}

// ---- which files a save writes ----

struct FileSetCase {
    // Becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores but no spaces.
    const char* label;
    std::function<void(RolandLibrary&)> change;
    // Lists created, changed and removed files in that order, with paths relative to the card
    // folder.
    FileChanges expected;
};

class SaveFileSet : public ::testing::TestWithParam<FileSetCase> {};

// Applies one edit, saves, and compares the whole card before and after, so an extra file written
// by mistake fails the case just as a missing one does.
TEST_P(SaveFileSet, WritesOnlyWhatChangedAndTheWavelists) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.setBackupBeforeSaveEnabled(false);
    GetParam().change(library);
    // Taken after the edit and before the save. An edit that reached the card by itself would
    // already be in this picture, and the expected change would then be missing from the
    // comparison.
    auto before = filesBelow(h.cardFolder());
    auto saved = saveNow(h);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(compareFiles(before, filesBelow(h.cardFolder())), GetParam().expected);
    EXPECT_FALSE(library.hasUnsavedChanges());
    EXPECT_FALSE(library.isExporting());
    EXPECT_FALSE(fs::exists(backupOf(h)));
}

// Each edit touches one kind of file. Deleting sample 200 removes two, its parameter file and its
// audio, while the "nothing" case shows that the wavelists do not depend on there being an edit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFileSet,
    ::testing::Values(
        FileSetCase{"kitEdit", [](RolandLibrary& l) { l.setKitLevel(0, 50); },
                    {kWavelists, {"KIT/kit000.spd"}, {}}},
        FileSetCase{"tagRename", [](RolandLibrary& l) { l.renameTag(1, "Clap"); },
                    {kWavelists, {"SYSTEM/tag_list.spd"}, {}}},
        FileSetCase{"sampleEdit", [](RolandLibrary& l) { l.setWaveTag(200, 1); },
                    {kWavelists, {"WAVE/PRM/02/00.spd"}, {}}},
        FileSetCase{"sampleDeletion", [](RolandLibrary& l) { l.deleteWave(200); },
                    {kWavelists, {}, {"WAVE/PRM/02/00.spd", "WAVE/DATA/02/loop.wav"}}},
        FileSetCase{"nothing", [](RolandLibrary&) {}, {kWavelists, {}, {}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Combines a deletion with a rename, so the expected lists have one entry fewer and one under
// another name. They are rebuilt from library.waves() after the save, which matches what the save
// began with because nothing was edited in between.
TEST(Save, TheWavelistsListTheSamplesAsTheSaveBeganThem) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.deleteWave(200);
    library.renameWave(1, "Clap");
    ASSERT_TRUE(saveNow(h).ok());
    const std::int64_t tags = library.tagList()->count();
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_name.spd"),
              makeWavelistByName(library.waves()).serialize());
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_tagnum.spd"),
              makeWavelistByTagNumber(library.waves(), tags).serialize());
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_tagname.spd"),
              makeWavelistByTagName(library.waves(), tags).serialize());
}

// The wavelists a save writes are those of the samples as they are now, after a save that
// wrote others, and after the card was read again.
void expectWavelistsOf(const LibraryHarness& h, const RolandLibrary& library) {
    const std::int64_t tags = library.tagList()->count();
    // The expected bytes are built afresh from the current samples, so a list the library kept
    // from an earlier save or open shows up as a difference once a name or tag has changed.
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_name.spd"),
              makeWavelistByName(library.waves()).serialize());
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_tagnum.spd"),
              makeWavelistByTagNumber(library.waves(), tags).serialize());
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_tagname.spd"),
              makeWavelistByTagName(library.waves(), tags).serialize());
}

// Saves four times on one library, changing between saves what the wavelists depend on: first
// nothing, then a name, then a tag, then a sample file on the card itself.
TEST(Save, EachSaveWritesTheWavelistsOfTheSamplesItBeganWith) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.setBackupBeforeSaveEnabled(false);
    library.setKitLevel(0, 50);
    ASSERT_TRUE(saveNow(h).ok());
    expectWavelistsOf(h, library);

    // No sample changed: the same lists again.
    const std::string before = readFile(h.cardFolder() / "SYSTEM/wavelist_name.spd");
    // A kit edit makes the library dirty without touching a sample, so the name list has to come
    // out byte for byte the same.
    library.setKitLevel(0, 51);
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_name.spd"), before);

    // A rename moves the sample in the name lists, a new tag moves it between groups.
    library.renameWave(0, "Zap");
    ASSERT_TRUE(saveNow(h).ok());
    expectWavelistsOf(h, library);
    // Makes sure the rename really altered the list; without this, the comparison above would
    // prove little about lists being rebuilt.
    EXPECT_NE(readFile(h.cardFolder() / "SYSTEM/wavelist_name.spd"), before);
    library.setWaveTag(1, 2);
    ASSERT_TRUE(saveNow(h).ok());
    expectWavelistsOf(h, library);

    // A sample file changed on the card is listed as read when the card is opened again.
    writeFile(h.cardFolder() / "WAVE/PRM/00/00.spd", waveFileText({.name = "Aardvark", .tag = 2}));
    // The file was changed behind the library's back, so the new name and tag reach the samples by
    // reading the card again. Lists kept from before this open would still carry the old name.
    h.open(h.cardFolder());
    library.setKitLevel(0, 52);
    ASSERT_TRUE(saveNow(h).ok());
    expectWavelistsOf(h, library);
}

// The wavelists built in the background after an open serve the first save only while the
// samples are still those they list: not after a change made before they arrive, nor after one
// made once they are there.
TEST(Save, TheWavelistsBuiltAfterTheOpenServeOnlyWhileTheSamplesAreUnchanged) {
    struct Case {
        const char* name;
        bool changeBeforeTheyArrive;
        bool changeAfter;
    };
    for (const Case& c : {Case{"unchanged", false, false}, Case{"changed before they arrive", true, false},
                          Case{"changed after they arrive", false, true}}) {
        SCOPED_TRACE(c.name);
        LibraryHarness h(TestBackgroundWork::Mode::manual);
        RolandLibrary& library = h.openStandardCard();
        library.setBackupBeforeSaveEnabled(false);
        // Exactly one task is waiting after the open. Running it builds the lists from the samples
        // as opened, but they reach the library at the pump below.
        ASSERT_EQ(h.platform.background.runHousekeeping(), 1u);
        // The lists are built but not delivered yet. They describe the old name, so the library
        // must notice on arrival, or at the save, that they no longer fit.
        if (c.changeBeforeTheyArrive)
            library.renameWave(0, "Zap");
        h.platform.mainQueue.pump();
        // Here the lists have already been delivered, so a later tag change has to make them
        // unusable.
        if (c.changeAfter)
            library.setWaveTag(1, 2);
        library.setKitLevel(0, 50);
        Captured<void> saved;
        library.save(saved.callback());
        h.platform.background.runAll();
        h.platform.mainQueue.pump();
        ASSERT_TRUE(saved.ok()) << saved.error();
        expectWavelistsOf(h, library);
    }
}

// Changes one level in a kit whose file uses the line ends and trailing bytes of crlfKit(), then
// expects the same text with just that number replaced.
TEST(Save, AKitKeepsItsLineEndsAndTrailingBytes) {
    LibraryHarness h;
    KitSpec spec = crlfKit();
    CardBuilder card(h.cardFolder());
    card.tagList().kit(0, spec);
    RolandLibrary& library = h.open(h.cardFolder());
    library.setKitLevel(0, 55);
    ASSERT_TRUE(saveNow(h).ok());
    // Rendering the same spec with the new level gives the expected file, so a lost carriage
    // return or trailing byte would show as a difference.
    spec.level = 55;
    EXPECT_EQ(readFile(h.cardFolder() / "KIT/kit000.spd"), kitFileText(spec));
    // After a save the remembered document must equal the kit in memory, since the document stands
    // for what is on the card.
    EXPECT_EQ(library.kitDocs().at(0).root, library.findKit(0)->node);
}

// The source kit ends in two line feeds, but its copy gets a new file that stops right after the
// closing tag. The formatting of a file belongs to that file and is not handed on to a duplicate.
TEST(Save, ADuplicatedKitIsWrittenWithLineFeedsAndNoTrailingBytes) {
    LibraryHarness h;
    KitSpec spec;
    spec.name = "Lf";
    spec.trailing = "\n\n";
    CardBuilder card(h.cardFolder());
    card.tagList().kit(0, spec);
    RolandLibrary& library = h.open(h.cardFolder());
    ASSERT_EQ(library.duplicateKit(0, false), 1);
    ASSERT_TRUE(saveNow(h).ok());
    std::string bytes = readFile(h.cardFolder() / "KIT/kit001.spd");
    EXPECT_TRUE(bytes.ends_with("</KitPrm>"));
    EXPECT_EQ(SpdDocument::parse(bytes).root, library.findKit(1)->node);
    EXPECT_FALSE(library.findKit(1)->isDirty);
    EXPECT_TRUE(library.kitDocs().contains(1));
}

// Follows an import from staging to the card. The card has no bank 2 parameter folder beforehand,
// so the save has to create it, place the audio and write a new parameter file.
TEST(Save, AnImportGetsItsBankFoldersItsAudioAndANewParameterFile) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList().wave(0, 0, {.name = "Kick", .path = "00/kick.wav"}, "RIFF");
    RolandLibrary& library = h.open(h.cardFolder());
    fs::path source = h.temp / "kick.wav";
    writeFile(source, "RIFF imported");
    ASSERT_TRUE(importNow(h, source, "kick").ok());
    // Copied out before the save, because the entry for 200 is dropped from the map once the audio
    // is on the card.
    fs::path staged = library.stagedAudioFiles().at(200);
    // A file of the chosen name turns up on the card after the import: the save replaces it.
    writeFile(h.cardFolder() / "WAVE/DATA/02/kick.wav", "stale");

    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_EQ(readFile(h.cardFolder() / "WAVE/DATA/02/kick.wav"), "RIFF imported");
    std::string params = readFile(h.cardFolder() / "WAVE/PRM/02/00.spd");
    EXPECT_EQ(params.find('\r'), std::string::npos);
    // A new sample file ends with one line feed after its closing tag, unlike a duplicated kit,
    // which ends at the tag itself.
    EXPECT_TRUE(params.ends_with("</WvPrm>\n"));
    EXPECT_EQ(library.waveDocs().at(200).serialize(), params);
    EXPECT_EQ(library.waveDocs().at(200).root, library.findWave(200)->node);

    const Wave* wave = library.findWave(200);
    EXPECT_FALSE(wave->isDirty);
    EXPECT_FALSE(wave->isPending);
    EXPECT_FALSE(library.stagedAudioFiles().contains(200));
    // The save drops its reference to the staged file but leaves the file on disk; it copies the
    // audio and does not move it.
    EXPECT_TRUE(fs::exists(staged));
    // Once the sample is saved its audio is found on the card and no longer in the staging area.
    EXPECT_EQ(library.audioURL(*wave), h.cardFolder() / "WAVE/DATA/02/kick.wav");
    EXPECT_FALSE(library.hasUnsavedChanges());
}

// The deleted sample and the imported one both use number 200 and therefore the same
// WAVE/PRM/02/00.spd. Deletions have to be carried out before new files are written; the other way
// round, the deletion would take the new sample's parameter file with it.
TEST(Save, ADeletedNumberTakenAgainEndsWithTheNewSample) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.deleteWave(200);
    fs::path source = h.temp / "new.wav";
    writeFile(source, "RIFF new");
    // Confirms that the freed number is handed out again; with any other number the two samples
    // would not share a file and the test would prove nothing.
    ASSERT_EQ((*importNow(h, source, "New").result)->value(), 200);
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/DATA/02/loop.wav"));
    EXPECT_EQ(readFile(h.cardFolder() / "WAVE/DATA/02/new.wav"), "RIFF new");
    EXPECT_EQ(library.waveDocs().at(200).root, library.findWave(200)->node);
    EXPECT_EQ(library.findWave(200)->name(), "New");
    EXPECT_TRUE(library.pendingDeletions().empty());
}

// ---- deletions ----

struct DeletedPathCase {
    const char* label;
    std::string pathElement;
};

class SaveDeletedPath : public ::testing::TestWithParam<DeletedPathCase> {};

// The card holds an audio file that a careless reading of the path would delete. The sample's own
// parameter file must go, while the audio folder stays exactly as it was, including the bank
// folder.
TEST_P(SaveDeletedPath, AnUnusablePathRemovesOnlyTheParameterFile) {
    LibraryHarness h;
    std::string pathElement = GetParam().pathElement;
    // The cases are created before the temporary card folder exists, so the absolute path carries
    // the marker {data}, six characters long, which is replaced here by the real folder.
    if (auto at = pathElement.find("{data}"); at != std::string::npos)
        pathElement.replace(at, 6, (h.cardFolder() / "WAVE/DATA").string());
    CardBuilder card(h.cardFolder());
    card.tagList()
        .audio("02/victim.wav", "keep me")
        .file("WAVE/PRM/02/05.spd", "<WvPrm>\n\t<Nm0>65</Nm0>\n\t" + pathElement + "\n</WvPrm>\n");
    RolandLibrary& library = h.open(h.cardFolder());
    library.deleteWave(205);
    auto audioBefore = filesBelow(h.cardFolder() / "WAVE/DATA");
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/PRM/02/05.spd"));
    EXPECT_EQ(filesBelow(h.cardFolder() / "WAVE/DATA"), audioBefore);
    // Compared separately because filesBelow() lists files; the folder named by the path "02" must
    // survive as a folder too.
    EXPECT_TRUE(fs::is_directory(h.cardFolder() / "WAVE/DATA/02"));
}

// An empty Path differs from a missing one: it does not fall back to a file named after the
// sample. "02/../02/victim.wav" and the absolute path both lead to the existing victim.wav, so
// resolving them and deleting the result would be caught.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveDeletedPath,
    ::testing::Values(DeletedPathCase{"empty", "<Path></Path>"},
                      DeletedPathCase{"selfClosing", "<Path/>"},
                      DeletedPathCase{"parentComponent", "<Path>02/../02/victim.wav</Path>"},
                      DeletedPathCase{"bankFolder", "<Path>02</Path>"},
                      DeletedPathCase{"absolute", "<Path>{data}/02/victim.wav</Path>"}),
    [](const auto& info) { return std::string(info.param.label); });

// With no Path at all, the audio is looked for in the sample's bank folder under its name plus
// ".wav": number 300 named Snare gives 03/Snare.wav. Other.wav in the same folder shows that the
// rest of the bank is left alone.
TEST(Save, ASampleWithoutPathLosesTheWavFileNamedAfterIt) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList().wave(3, 0, {.name = "Snare"}).audio("03/Snare.wav").audio("03/Other.wav");
    RolandLibrary& library = h.open(h.cardFolder());
    library.deleteWave(300);
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/DATA/03/Snare.wav"));
    EXPECT_TRUE(fs::exists(h.cardFolder() / "WAVE/DATA/03/Other.wav"));
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/PRM/03/00.spd"));
}

// A file that is already missing counts as deleted. This is also what lets a save be repeated
// after a failure, when the first attempt may have removed the files.
TEST(Save, ADeletionWhoseFilesAreGoneAlreadyStillSucceeds) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.deleteWave(200);
    fs::remove(h.cardFolder() / "WAVE/PRM/02/00.spd");
    fs::remove(h.cardFolder() / "WAVE/DATA/02/loop.wav");
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_TRUE(library.pendingDeletions().empty());
}

// The path 09/victim.wav looks harmless as text, but bank folder 09 is a link to a folder outside
// the card. The parameter file is removed as usual, while the audio behind the link must keep its
// content.
TEST(Save, ADeletionNeverFollowsALinkOutOfTheCard) {
    LibraryHarness h;
    fs::path outside = h.temp / "outside";
    writeFile(outside / "victim.wav", "not the card's");
    CardBuilder card(h.cardFolder());
    card.tagList().wave(9, 0, {.name = "Link", .path = "09/victim.wav"});
    // Linked once the card is open: the open refuses a card with such a link.
    RolandLibrary& library = h.open(h.cardFolder());
    fs::create_directory_symlink(outside, h.cardFolder() / "WAVE/DATA/09");
    library.deleteWave(900);
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_EQ(readFile(outside / "victim.wav"), "not the card's");
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/PRM/09/00.spd"));
}

// ---- failures ----

TEST(Save, AFailureHalfWayKeepsTheCardFilesWholeAndTheStateAsBefore) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList()
        .kit(0)
        .wave(2, 0, {.name = "A", .path = "02/a.wav"}, "RIFF a")
        .wave(2, 1, {.name = "B", .path = "02/b.wav"}, "RIFF b")
        .wave(2, 2, {.name = "C", .path = "02/c.wav"}, "RIFF c")
        .wave(3, 0, {.name = "Gone", .path = "03/gone.wav"}, "RIFF gone");
    RolandLibrary& library = h.open(h.cardFolder());
    for (std::int64_t g : {200, 201, 202})
        library.setWaveTag(g, 2);
    library.setKitLevel(0, 10);
    library.deleteWave(300);
    // The second sample's file is in the way as a folder.
    fs::remove(h.cardFolder() / "WAVE/PRM/02/01.spd");
    writeFile(h.cardFolder() / "WAVE/PRM/02/01.spd/inside", "a folder's content");

    // These are copies, not references, so they still hold the old state when the library is
    // compared with them after the failed save.
    const auto kitsBefore = library.kits();
    const auto wavesBefore = library.waves();
    const auto waveDocsBefore = library.waveDocs();
    const auto kitDocsBefore = library.kitDocs();
    const auto deletionsBefore = library.pendingDeletions();
    const std::string thirdBefore = readFile(h.cardFolder() / "WAVE/PRM/02/02.spd");
    const std::string kitBefore = readFile(h.cardFolder() / "KIT/kit000.spd");

    auto failed = saveNow(h);
    // The message names the file relative to the card folder and adds the system's reason.
    EXPECT_EQ(failed.error(), "Couldn't write \"WAVE/PRM/02/01.spd\": Is a directory");
    EXPECT_FALSE(library.isExporting());
    EXPECT_EQ(library.kits(), kitsBefore);
    EXPECT_EQ(library.waves(), wavesBefore);
    EXPECT_EQ(library.waveDocs(), waveDocsBefore);
    EXPECT_EQ(library.kitDocs(), kitDocsBefore);
    // The deletion stays on the list although its files are gone from disk, because a failed save
    // hands no partial progress back to the library.
    EXPECT_EQ(library.pendingDeletions(), deletionsBefore);
    // The first sample was written, the third and the kit are as they were, the folder stays.
    EXPECT_EQ(SpdDocument::parse(readFile(h.cardFolder() / "WAVE/PRM/02/00.spd")).root.intValue("Tag", -1), 2);
    EXPECT_EQ(readFile(h.cardFolder() / "WAVE/PRM/02/02.spd"), thirdBefore);
    EXPECT_EQ(readFile(h.cardFolder() / "KIT/kit000.spd"), kitBefore);
    EXPECT_EQ(readFile(h.cardFolder() / "WAVE/PRM/02/01.spd/inside"), "a folder's content");
    // The deletion was carried out already and waits to be repeated.
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/PRM/03/00.spd"));
    // The write that failed also has to clear away its own temporary file.
    EXPECT_TRUE(temporariesBelow(h.cardFolder()).empty());

    fs::remove_all(h.cardFolder() / "WAVE/PRM/02/01.spd");
    // The repeated save writes 00.spd again, since that sample is still marked as changed, and
    // goes through the deletion again with its files already missing.
    auto saved = saveNow(h);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_FALSE(library.hasUnsavedChanges());
    for (const char* file : {"00", "01", "02"})
        EXPECT_EQ(SpdDocument::parse(readFile(h.cardFolder() / "WAVE/PRM/02" / (std::string(file) + ".spd")))
                      .root.intValue("Tag", -1),
                  2)
            << file;
}

// The standard card already uses 200, so the import becomes 201. Its audio goes first; when that
// fails, no parameter file may be written and the sample stays pending, so that a later save tries
// again.
TEST(Save, AFolderWhereAnImportedSampleIsToGoIsAFailureAndStays) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    fs::path source = h.temp / "kick.wav";
    writeFile(source, "RIFF");
    ASSERT_TRUE(importNow(h, source, "kick").ok());
    writeFile(h.cardFolder() / "WAVE/DATA/02/kick.wav/inside", "a folder's content");
    auto failed = saveNow(h);
    EXPECT_EQ(failed.error(), "Couldn't write \"WAVE/DATA/02/kick.wav\": Is a directory");
    EXPECT_EQ(readFile(h.cardFolder() / "WAVE/DATA/02/kick.wav/inside"), "a folder's content");
    EXPECT_TRUE(library.findWave(201)->isPending);
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/PRM/02/01.spd"));
}

// In contrast to the bank folders of an import, a missing KIT folder is not made up for. The kit
// stays dirty, so the edit is not lost with the failed write.
TEST(Save, AMissingKitFolderIsAFailureAndIsNotCreated) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.setKitLevel(0, 20);
    fs::remove_all(h.cardFolder() / "KIT");
    auto failed = saveNow(h);
    EXPECT_EQ(failed.error(), "Couldn't write \"KIT/kit000.spd\": No such file or directory");
    EXPECT_FALSE(fs::exists(h.cardFolder() / "KIT"));
    EXPECT_TRUE(library.findKit(0)->isDirty);
}

// The leftovers lie in folders this save has no other reason to write to as well as in those it
// does. A leading dot alone does not mark a leftover: KIT/.hidden lacks the ending and must
// survive.
TEST(Save, RemovesTemporaryFilesLeftByAnInterruptedSave) {
    LibraryHarness h;
    CardBuilder::standard(h.cardFolder())
        .file("KIT/.kit000.spd.3.padwright-tmp", "half")
        .file("WAVE/PRM/00/.00.spd.1.padwright-tmp", "half")
        .file("SYSTEM/.wavelist_name.spd.9.padwright-tmp", "half")
        .file("WAVE/DATA/07/.kick.wav.2.padwright-tmp", "half")
        .file("KIT/.hidden", "the user's");
    RolandLibrary& library = h.open(h.cardFolder());
    library.setBackupBeforeSaveEnabled(false);
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_TRUE(temporariesBelow(h.cardFolder()).empty());
    EXPECT_EQ(readFile(h.cardFolder() / "KIT/.hidden"), "the user's");
}

// A temporary file held by a write that is still running, here or in another process: open and
// locked as a write holds it until its rename.
class RunningWrite {
public:
    // The lock belongs to this open file description, so another open of the same file conflicts
    // with it even inside this process. That lets a single test process play both the running
    // write and the search that must respect it.
    explicit RunningWrite(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + file.string());
    }
    // A copy would hold the same descriptor number and close it a second time, releasing the lock
    // early or closing a file opened since.
    RunningWrite(const RunningWrite&) = delete;
    RunningWrite& operator=(const RunningWrite&) = delete;
    // Closing the descriptor gives up the lock but leaves the file on disk, so from then on it
    // counts as a leftover.
    ~RunningWrite() { ::close(fd_); }

private:
    int fd_;
};

// Uses two groups of temporary files with the same kind of name, told apart only by a held lock.
// The search after the open may take the unlocked ones and has to leave the locked ones until
// their holders are gone.
TEST(Save, LeftoversOfInterruptedWritesGoInTheBackgroundAfterTheOpenAndRunningWritesKeepTheirs) {
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    const std::set<std::string> leftovers = {
        "KIT/.kit000.spd.3.padwright-tmp", "WAVE/PRM/00/.00.spd.1.padwright-tmp",
        "SYSTEM/.wavelist_name.spd.9.padwright-tmp", "WAVE/DATA/07/.kick.wav.2.padwright-tmp"};
    const std::set<std::string> running = {"SYSTEM/.tag_list.spd.4.padwright-tmp",
                                           "WAVE/DATA/00/.snare.wav.5.padwright-tmp"};
    CardBuilder card = CardBuilder::standard(h.cardFolder());
    for (const std::set<std::string>* files : {&leftovers, &running})
        for (const std::string& file : *files)
            card.file(file, "half");
    // Held by pointer because RunningWrite can be neither copied nor moved, which a growing vector
    // would otherwise need.
    std::vector<std::unique_ptr<RunningWrite>> writes;
    for (const std::string& file : running)
        writes.push_back(std::make_unique<RunningWrite>(h.cardFolder() / file));

    RolandLibrary& library = h.open(h.cardFolder());
    // The open only started the search.
    std::set<std::string> all = leftovers;
    all.insert(running.begin(), running.end());
    EXPECT_EQ(temporariesBelow(h.cardFolder()), all);
    // The task is queued but has not run in manual mode, which is why every temporary file is
    // still there.
    ASSERT_EQ(h.platform.background.waitingHousekeepingCount(), 1u);

    // A save before the search is done leaves the search's files to it.
    library.setKitLevel(1, 20);
    library.setBackupBeforeSaveEnabled(false);
    Captured<void> saved;
    library.save(saved.callback());
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_TRUE(saved.ok()) << saved.error();

    h.platform.background.runHousekeeping();
    // A search that judged by name alone would have removed the two locked files as well.
    EXPECT_EQ(temporariesBelow(h.cardFolder()), running);

    // Once those writes are gone, the search after the next open takes their files too.
    writes.clear();
    h.open(h.cardFolder());
    h.platform.background.runHousekeeping();
    EXPECT_EQ(temporariesBelow(h.cardFolder()), std::set<std::string>{});
}

// Lets a real thread search without pause while this thread writes the same file 100 times. If the
// search took a temporary file between its creation and its rename, the rename would fail and the
// write would throw.
TEST(Save, TheSearchForLeftoversNeverTakesTheTemporaryOfAWriteThatRuns) {
    TempFolder temp;
    const fs::path file = temp / "kit000.spd";
    std::atomic<bool> writing{true};
    std::thread search([&] {
        while (writing.load())
            fileops::removeTemporaries(temp.path());
    });
    std::optional<std::string> failure;
    for (int i = 0; i < 100 && !failure; ++i) {
        // The exception is kept rather than let out: leaving the test with the thread still
        // joinable would end the whole program through std::terminate.
        try {
            fileops::writeAtomically(file, "kit " + std::to_string(i), temp.path());
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    // Must come before join(), as the thread loops until it sees this flag.
    writing = false;
    search.join();
    EXPECT_EQ(failure, std::nullopt);
    // The loop counts from 0 to 99, so the last text written is "kit 99".
    EXPECT_EQ(readFile(file), "kit 99");
}

// ---- backup ----

TEST(Save, TheBackupHoldsTheCardFilesAsTheyWereBeforeTheSave) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.setKitLevel(0, 33);
    // Level 33 exists only in memory at this point, so the expected files still carry the old
    // level.
    auto expected = backedUpPart(h.cardFolder());
    writeFile(backupOf(h) / "KIT/kit099.spd", "from an earlier backup");
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_EQ(filesBelow(backupOf(h)), expected);
    EXPECT_FALSE(fs::exists(backupOf(h) / "WAVE/DATA"));
    EXPECT_TRUE(temporariesBelow(h.platform.folders.documentsFolder).empty());
    // The empty braces stand for the end iterator. One single entry means that no folder used for
    // building or setting aside the backup is left next to it, hidden ones included.
    std::vector<fs::path> entries(fs::directory_iterator(h.platform.folders.documentsFolder), {});
    EXPECT_EQ(entries, std::vector<fs::path>{backupOf(h)});
}

TEST(Save, WithTheBackupOffTheBackupFolderIsLeftAlone) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.setBackupBeforeSaveEnabled(false);
    writeFile(backupOf(h) / "marker", "old");
    library.setKitLevel(0, 33);
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_EQ(filesBelow(backupOf(h)), (std::map<std::string, std::string>{{"marker", "old"}}));
}

// A missing source folder is skipped and not treated as an error, and no empty WAVE folder is made
// in the backup for it.
TEST(Save, ACardWithoutParameterFolderIsBackedUpWithKitAndSystem) {
    LibraryHarness h;
    CardBuilder::standard(h.cardFolder()).remove("WAVE/PRM");
    RolandLibrary& library = h.open(h.cardFolder());
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_TRUE(fs::exists(backupOf(h) / "KIT/kit000.spd"));
    EXPECT_TRUE(fs::exists(backupOf(h) / "SYSTEM/tag_list.spd"));
    EXPECT_FALSE(fs::exists(backupOf(h) / "WAVE"));
    EXPECT_FALSE(library.isExporting());
}

// A plain file takes the place of the documents folder, so no backup folder can be created inside
// it. The backup is a best effort and the save goes on without it.
TEST(Save, AFailingBackupDoesNotStopTheSave) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    writeFile(h.platform.folders.documentsFolder, "a file where the folder should be");
    library.setKitLevel(0, 44);
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_FALSE(library.hasUnsavedChanges());
}

// Checks that the new backup is built beside the old one and swapped in only when complete. The
// copy fails partway, so the previous backup must be untouched and the unfinished folder gone.
TEST(Save, ABackupThatFailsHalfWayLeavesThePreviousOneWhole) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    writeFile(backupOf(h) / "KIT/kit000.spd", "previous backup");
    // A card file whose path is just short enough to read, but too long once it lies in the
    // folder the new backup is built in, so the copy fails after others were copied.
    constexpr std::size_t kPathLength = 4080; // the system's limit is 4095 bytes
    fs::path deep = h.cardFolder() / "KIT";
    // Each step adds a separator and 200 letters, 201 characters, and stops at a length from 3859
    // to 4059. A start of 60 characters takes 19 steps and ends at 3879.
    while (deep.string().size() + 201 < kPathLength - 20)
        deep /= std::string(200, 'd');
    // Fills the path up to exactly 4080 characters. From 3879 that is one separator and a name of
    // 200; the loop's bounds keep the name between 20 and 220, within the usual limit of 255 for
    // one name.
    writeFile(deep / std::string(kPathLength - deep.string().size() - 1, 'f'), "deep");

    library.setKitLevel(0, 44);
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_FALSE(library.hasUnsavedChanges());
    EXPECT_EQ(filesBelow(backupOf(h)),
              (std::map<std::string, std::string>{{"KIT/kit000.spd", "previous backup"}}));
    std::vector<fs::path> entries(fs::directory_iterator(h.platform.folders.documentsFolder), {});
    EXPECT_EQ(entries, std::vector<fs::path>{backupOf(h)});
}

// Starts from what an interruption may leave: an old backup set aside and a half-built new one,
// with no finished backup. Files from either must not slip into the new backup, and both folders
// have to disappear.
TEST(Save, ABackupSetAsideByAnInterruptedReplacementIsReplacedCleanly) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    writeFile(h.platform.folders.documentsFolder / ".Padwright Backup.padwright-old/KIT/old.spd", "old");
    writeFile(h.platform.folders.documentsFolder / ".Padwright Backup.padwright-tmp/KIT/half.spd", "half");
    auto expected = backedUpPart(h.cardFolder());
    ASSERT_TRUE(saveNow(h).ok());
    EXPECT_EQ(filesBelow(backupOf(h)), expected);
    std::vector<fs::path> entries(fs::directory_iterator(h.platform.folders.documentsFolder), {});
    EXPECT_EQ(entries, std::vector<fs::path>{backupOf(h)});
    EXPECT_FALSE(library.isExporting());
}

// ---- saves and edits meeting ----

TEST(Save, IsExportingWhileTheWorkerRuns) {
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = h.openStandardCard();
    Captured<void> saved;
    library.save(saved.callback());
    EXPECT_TRUE(library.isExporting());
    EXPECT_EQ(h.changesOf(Field::isExporting).size(), 1u);
    h.platform.background.runAll();
    EXPECT_TRUE(library.isExporting());
    h.platform.mainQueue.pump();
    EXPECT_TRUE(saved.ok());
    EXPECT_FALSE(library.isExporting());
    EXPECT_EQ(h.changesOf(Field::isExporting).size(), 2u);
}

// The save works on the state at the moment of the call. Kit 0 is then edited again, from 50 to
// 60, so the card gets 50 and the kit must stay dirty; clearing its flag would silently lose the
// 60.
TEST(Save, AnEditMadeWhileTheWorkerRunsStaysUnsaved) {
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = h.openStandardCard();
    library.setKitLevel(0, 50);
    library.setKitLevel(1, 70);
    library.setWaveTag(200, 1);
    Captured<void> saved;
    library.save(saved.callback());
    library.setKitLevel(0, 60);
    library.renameTag(0, "Boom");
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_TRUE(saved.ok());

    EXPECT_TRUE(library.findKit(0)->isDirty);
    EXPECT_FALSE(library.findKit(1)->isDirty);
    EXPECT_FALSE(library.findWave(200)->isDirty);
    EXPECT_TRUE(library.tagList()->isDirty);
    // The document records what was written, 50, while the kit in memory already has 60.
    EXPECT_EQ(library.kitDocs().at(0).root.intValue("Level", -1), 50);
    EXPECT_EQ(SpdDocument::parse(readFile(h.cardFolder() / "KIT/kit000.spd")).root.intValue("Level", -1), 50);
    EXPECT_TRUE(library.hasUnsavedChanges());

    Captured<void> again;
    library.save(again.callback());
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(SpdDocument::parse(readFile(h.cardFolder() / "KIT/kit000.spd")).root.intValue("Level", -1), 60);
    EXPECT_FALSE(library.hasUnsavedChanges());
}

// Sample 300 was deleted before the save, so its files go now. Samples 200 and 201 are deleted
// during it; 200 is also being written by that save, and its completion must not bring the
// sample's document back.
TEST(Save, ADeletionMadeWhileTheWorkerRunsWaitsForTheNextSave) {
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    CardBuilder::standard(h.cardFolder())
        .wave(2, 1, {.name = "Other", .path = "02/other.wav"}, "RIFF")
        .wave(3, 0, {.name = "Old", .path = "03/old.wav"}, "RIFF");
    RolandLibrary& library = h.open(h.cardFolder());
    library.deleteWave(300);
    library.setWaveTag(200, 1);
    Captured<void> saved;
    library.save(saved.callback());
    // One sample that is not part of the save, one that is.
    library.deleteWave(201);
    library.deleteWave(200);
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_TRUE(saved.ok());

    std::vector<std::int64_t> waiting;
    for (const auto& [g, wave] : library.pendingDeletions())
        waiting.push_back(g);
    // The numbers come out in ascending order although 201 was deleted first.
    EXPECT_EQ(waiting, (std::vector<std::int64_t>{200, 201}));
    EXPECT_FALSE(library.waveDocs().contains(200));
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/PRM/03/00.spd"));
    // The running save still had this sample, so its file remains until the next save carries out
    // the deletion.
    EXPECT_TRUE(fs::exists(h.cardFolder() / "WAVE/PRM/02/00.spd"));

    Captured<void> again;
    library.save(again.callback());
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_TRUE(again.ok());
    for (const char* gone : {"WAVE/PRM/02/00.spd", "WAVE/DATA/02/loop.wav", "WAVE/PRM/02/01.spd",
                             "WAVE/DATA/02/other.wav"})
        EXPECT_FALSE(fs::exists(h.cardFolder() / gone)) << gone;
    EXPECT_TRUE(library.pendingDeletions().empty());
}

// An import that is deleted during its first save still gets its files written by the worker. It
// therefore has to be remembered as a deletion, and its number kept back, or a new import as 201
// would share a parameter file that the next save is going to delete.
TEST(Save, AnImportDeletedWhileItIsBeingSavedLeavesNoFilesBehindAndNoNumberClash) {
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = h.openStandardCard();
    fs::path source = h.temp / "kick.wav";
    writeFile(source, "RIFF kick");
    Captured<std::int64_t> imported;
    library.importSample(source, "kick", 0, imported.callback());
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_EQ((*imported.result)->value(), 201);

    Captured<void> saved;
    library.save(saved.callback());
    library.deleteWave(201);
    Captured<std::int64_t> during;
    library.importSample(source, "again", 0, during.callback());
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_TRUE(during.ok()) << during.error();
    // The number being saved was not handed out again while the save ran.
    EXPECT_EQ((*during.result)->value(), 202);
    EXPECT_TRUE(library.pendingDeletions().contains(201));
    EXPECT_FALSE(library.waveDocs().contains(201));

    Captured<void> again;
    library.save(again.callback());
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_FALSE(fs::exists(h.cardFolder() / "WAVE/PRM/02/01.spd"));
    EXPECT_TRUE(fs::exists(h.cardFolder() / "WAVE/PRM/02/02.spd"));
    EXPECT_EQ(readFile(h.cardFolder() / "WAVE/DATA" / library.findWave(202)->path()), "RIFF kick");
    EXPECT_FALSE(library.hasUnsavedChanges());
}

// Requests made during a save are gathered into one further save, which answers all of their
// callbacks. It takes the state when it starts, so the level 80 set after the requests is
// included.
TEST(Save, ARequestDuringASaveRunsOnceAfterIt) {
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = h.openStandardCard();
    library.setKitLevel(0, 50);
    Captured<void> first, second, third;
    library.save(first.callback());
    library.save(second.callback());
    library.save(third.callback());
    EXPECT_EQ(h.platform.background.waitingCount(), 1u);
    library.setKitLevel(1, 80);

    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    EXPECT_TRUE(first.ok());
    // Delivering the first result starts the follow-up save in the same step: the later callbacks
    // have not been called yet, isExporting stays true and one worker job is waiting again.
    EXPECT_FALSE(second.done());
    EXPECT_TRUE(library.isExporting());
    EXPECT_EQ(h.platform.background.waitingCount(), 1u);

    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    EXPECT_TRUE(second.ok());
    EXPECT_TRUE(third.ok());
    EXPECT_EQ(*second.calls, 1);
    EXPECT_EQ(*third.calls, 1);
    EXPECT_EQ(h.platform.background.waitingCount(), 0u);
    EXPECT_FALSE(library.isExporting());
    EXPECT_FALSE(library.hasUnsavedChanges());
    EXPECT_EQ(SpdDocument::parse(readFile(h.cardFolder() / "KIT/kit001.spd")).root.intValue("Level", -1), 80);
}

// Both cards get the same edit to the same kit number. If the late result were applied to
// whichever card is open, kit 0 of the second card would match what was saved and be marked clean
// without having been written.
TEST(Save, ASaveFinishingAfterAnotherCardWasOpenedLeavesThatCardAlone) {
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    RolandLibrary& library = h.openStandardCard();
    library.setKitLevel(0, 50);
    Captured<void> saved;
    library.save(saved.callback());
    fs::path other = h.temp / "other";
    CardBuilder::standard(other);
    library.load(other);
    library.setKitLevel(0, 50);
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    EXPECT_TRUE(saved.ok());
    EXPECT_FALSE(library.isExporting());
    EXPECT_TRUE(library.findKit(0)->isDirty);
}

// Kit 1 is edited right after save() returns, while the worker may already be running. It ends up
// dirty whatever the timing, because the state to be saved was fixed during the call.
TEST(Save, RunsOnAWorkerThreadWhileTheMainThreadGoesOnEditing) {
    LibraryHarness h(TestBackgroundWork::Mode::threaded);
    RolandLibrary& library = h.openStandardCard();
    library.setKitLevel(0, 50);
    library.setWaveTag(200, 1);
    Captured<void> saved;
    library.save(saved.callback());
    for (int level = 1; level <= 20; ++level)
        library.setKitLevel(1, level);
    // The callback arrives through the main queue, so this thread has to keep pumping; waiting for
    // the worker alone would not deliver it.
    ASSERT_TRUE(h.platform.mainQueue.pumpUntil([&] { return saved.done(); }));
    h.platform.background.join();
    EXPECT_TRUE(saved.ok()) << saved.error();
    EXPECT_FALSE(library.findKit(0)->isDirty);
    EXPECT_FALSE(library.findWave(200)->isDirty);
    EXPECT_TRUE(library.findKit(1)->isDirty);
}

// Gives the worker a long list to read while this thread changes the same samples in every way the
// library offers here. The wavelists must match the samples at the call, which shows that edits do
// not reach the list the worker holds.
TEST(Save, TheSnapshotSharesTheSamplesWhileTheUserGoesOnChangingThem) {
    LibraryHarness h(TestBackgroundWork::Mode::threaded);
    CardBuilder card = CardBuilder::standard(h.cardFolder());
    for (std::int64_t file = 0; file < 40; ++file)
        card.wave(3, file, {.name = "Loop " + std::to_string(file), .tag = file % 3});
    RolandLibrary& library = h.open(h.cardFolder());
    library.setBackupBeforeSaveEnabled(false);
    library.renameWave(300, "Beat");
    // A copy made after the rename to "Beat" and before the save, kept to compute the expected
    // lists once the library has moved on.
    const std::vector<Wave> began = library.waves();
    Captured<void> saved;
    library.save(saved.callback());
    // Renames, new tags, a deletion and an import while the worker reads the shared list.
    for (std::int64_t file = 0; file < 40; ++file) {
        // The numbers run backwards against the samples: 300 becomes "Again 39" and 310 becomes
        // "Again 29", which is checked below.
        library.renameWave(300 + file, "Again " + std::to_string(39 - file));
        library.setWaveTag(300 + file, 1);
    }
    library.deleteWave(305);
    writeFile(h.temp / "new.wav", "RIFF");
    Captured<std::int64_t> imported;
    library.importSample(h.temp / "new.wav", "New", 0, imported.callback());
    ASSERT_TRUE(h.platform.mainQueue.pumpUntil([&] { return saved.done() && imported.done(); }));
    h.platform.background.join();
    ASSERT_TRUE(saved.ok()) << saved.error();

    const std::int64_t tags = library.tagList()->count();
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_name.spd"), makeWavelistByName(began).serialize());
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_tagnum.spd"),
              makeWavelistByTagNumber(began, tags).serialize());
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_tagname.spd"),
              makeWavelistByTagName(began, tags).serialize());
    EXPECT_EQ(library.findWave(310)->name(), "Again 29");
    EXPECT_EQ(library.findWave(305), nullptr);
    EXPECT_TRUE(library.findWave(300)->isDirty);
    EXPECT_TRUE(library.hasUnsavedChanges());

    // The next save lists the samples as they are now.
    Captured<void> again;
    library.save(again.callback());
    ASSERT_TRUE(h.platform.mainQueue.pumpUntil([&] { return again.done(); }));
    h.platform.background.join();
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(readFile(h.cardFolder() / "SYSTEM/wavelist_name.spd"),
              makeWavelistByName(library.waves()).serialize());
    EXPECT_FALSE(library.hasUnsavedChanges());
}

} // namespace
} // namespace padwright::testing
