/*
 * Exports one kit at a time into a folder and compares the files found there with the card and
 * with the library's memory. The target repeats the card's layout for samples, with parameters
 * below WAVE/PRM and audio below WAVE/DATA, while the kit file lies at its top. exportNow starts
 * an export and pumps the main queue, through which the result arrives. Several tests edit before
 * exporting, because the content has to come from memory and not from the card's files. The later
 * tests cover exportTarget, which derives a folder from a kit's name and is called before the
 * export itself.
 */
#include "save_fixtures.h"

#include "library/file_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;

Captured<void> exportNow(LibraryHarness& h, std::int64_t slot, const fs::path& target) {
    Captured<void> exported;
    h.library->exportKit(slot, target, exported.callback());
    // One pump is enough while background work runs inline. With a harness in manual mode the
    // waiting work has to be run first, so that test does not use this helper.
    h.platform.mainQueue.pump();
    return exported;
}

// Comparing the full set of paths also finds files that should not have been written, which checks
// for single files would miss.
std::set<std::string> namesOf(const std::map<std::string, std::string>& files) {
    std::set<std::string> names;
    for (const auto& [path, bytes] : files)
        names.insert(path);
    return names;
}

// Kit 4 uses 205 as a main sound on two pads and 1203 as a sub sound; 777 names no sample.
CardBuilder exportCard(const fs::path& root) {
    KitSpec kit;
    kit.name = "Export";
    kit.pads[0].wave = 205;
    kit.pads[1].subWave = 1203;
    kit.pads[2].wave = 205;
    kit.pads[3].wave = 777;
    CardBuilder card(root);
    // A sample's number is its folder times 100 plus its file: wave(2, 5) is 205, stored in
    // 02/05.spd, and wave(12, 3) is 1203, stored in 12/03.spd. Kit 5 uses no sample, and no kit
    // uses 206.
    card.tagList()
        .kit(4, kit)
        .kit(5)
        .wave(2, 5, {.name = "Kick", .path = "02/kick.wav"}, "RIFF kick")
        .wave(12, 3, {.name = "Snare", .path = "12/snare.wav"}, "RIFF snare")
        .wave(2, 6, {.name = "Unused", .path = "02/unused.wav"}, "RIFF unused");
    return card;
}

TEST(KitExport, WritesTheKitAndTheSamplesItUsesUnderTheirOwnNumbers) {
    LibraryHarness h;
    exportCard(h.cardFolder());
    RolandLibrary& library = h.open(h.cardFolder());
    // The parent folder "exports" does not exist yet, so the export has to create the whole path.
    fs::path target = h.temp / "exports" / "Export";
    auto exported = exportNow(h, 4, target);
    ASSERT_TRUE(exported.ok()) << exported.error();
    auto files = filesBelow(target);
    // Sample 205 appears once although two pads use it, the unused 206 is absent, and 777 gives
    // neither a file nor an error.
    EXPECT_EQ(namesOf(files), (std::set<std::string>{"kit004.spd", "WAVE/PRM/02/05.spd", "WAVE/PRM/12/03.spd",
                                                     "WAVE/DATA/02/kick.wav", "WAVE/DATA/12/snare.wav"}));
    EXPECT_EQ(files["kit004.spd"], readFile(h.cardFolder() / "KIT/kit004.spd"));
    EXPECT_EQ(files["WAVE/PRM/12/03.spd"], readFile(h.cardFolder() / "WAVE/PRM/12/03.spd"));
    EXPECT_EQ(files["WAVE/DATA/02/kick.wav"], "RIFF kick");
    // The unknown number stays in the kit file.
    EXPECT_EQ(SpdDocument::parse(files["kit004.spd"]).root.children("PadPrm")[3]->intValue("Wv", 0), 777);
    EXPECT_FALSE(library.isExporting());
    EXPECT_FALSE(library.hasUnsavedChanges());
    // An export only reads, so nothing is announced to subscribers and nothing becomes unsaved.
    EXPECT_TRUE(h.changes.empty());
}

TEST(KitExport, AKitWithoutSamplesGivesTheKitFileAlone) {
    LibraryHarness h;
    exportCard(h.cardFolder());
    h.open(h.cardFolder());
    fs::path target = h.temp / "exports" / "Empty";
    ASSERT_TRUE(exportNow(h, 5, target).ok());
    EXPECT_EQ(namesOf(filesBelow(target)), std::set<std::string>{"kit005.spd"});
}

TEST(KitExport, UnsavedEditsAndPendingImportsAreExportedAsTheyAreInMemory) {
    LibraryHarness h;
    exportCard(h.cardFolder());
    RolandLibrary& library = h.open(h.cardFolder());
    fs::path source = h.temp / "clap.wav";
    writeFile(source, "RIFF staged clap");
    auto imported = importNow(h, source, "Clap");
    ASSERT_TRUE(imported.ok());
    // The import chooses the number, so the test reads it from the result and derives the expected
    // file name from it.
    const std::int64_t clap = (*imported.result)->value();
    library.setPadWave(4, 5, clap);
    // This edit stays unsaved. The card's own 02/05.spd still has the old tag, so finding 2 in the
    // export shows that memory was written.
    library.setWaveTag(205, 2);

    fs::path target = h.temp / "exports" / "Export";
    ASSERT_TRUE(exportNow(h, 4, target).ok());
    auto files = filesBelow(target);
    // The last two digits name the file: a number such as 207 would give 02/07.spd.
    const std::string clapParams = "WAVE/PRM/02/" + fileops::twoDigits(clap % 100) + ".spd";
    // This must stop the test when the file is absent, because at() below would throw.
    ASSERT_TRUE(files.contains(clapParams));
    // The imported sample has no file on the card whose layout could be kept. It is written with
    // plain line feeds and one after the closing tag.
    EXPECT_EQ(files.at(clapParams).find('\r'), std::string::npos);
    EXPECT_TRUE(files.at(clapParams).ends_with("</WvPrm>\n"));
    EXPECT_EQ(files["WAVE/DATA/02/clap.wav"], "RIFF staged clap");
    EXPECT_EQ(SpdDocument::parse(files["WAVE/PRM/02/05.spd"]).root.intValue("Tag", -1), 2);
    EXPECT_EQ(SpdDocument::parse(files["kit004.spd"]).root.children("PadPrm")[5]->intValue("Wv", -1), clap);
    // The export changed nothing in the library.
    EXPECT_TRUE(library.findKit(4)->isDirty);
    EXPECT_TRUE(library.findWave(clap)->isPending);
}

TEST(KitExport, KitDocumentsKeepTheirLayoutAndNewKitsGetLineFeeds) {
    LibraryHarness h;
    const KitSpec crlf = crlfKit();
    CardBuilder card(h.cardFolder());
    card.tagList().kit(0, crlf);
    RolandLibrary& library = h.open(h.cardFolder());
    ASSERT_TRUE(exportNow(h, 0, h.temp / "a").ok());
    // A loaded kit keeps the layout of its file, so an unedited one is exported byte for byte,
    // line ends included.
    EXPECT_EQ(readFile(h.temp / "a" / "kit000.spd"), kitFileText(crlf));

    // The duplicate was never read from a file, so it has no layout to keep. Its text ends at the
    // closing tag, and parsing it must give the same tree as in memory.
    ASSERT_EQ(library.duplicateKit(0, false), 1);
    ASSERT_TRUE(exportNow(h, 1, h.temp / "b").ok());
    std::string copy = readFile(h.temp / "b" / "kit001.spd");
    EXPECT_TRUE(copy.ends_with("</KitPrm>"));
    EXPECT_EQ(SpdDocument::parse(copy).root, library.findKit(1)->node);
}

TEST(KitExport, ExportingAgainReplacesFilesOfTheSameNamesAndLeavesOthersAlone) {
    LibraryHarness h;
    exportCard(h.cardFolder());
    RolandLibrary& library = h.open(h.cardFolder());
    fs::path target = h.temp / "exports" / "Export";
    ASSERT_TRUE(exportNow(h, 4, target).ok());
    writeFile(target / "notes.txt", "mine");
    // The audio file is altered so that the second export has something to restore; notes.txt is a
    // name the export does not use.
    writeFile(target / "WAVE/DATA/02/kick.wav", "changed by hand");
    library.setKitLevel(4, 12);
    ASSERT_TRUE(exportNow(h, 4, target).ok());
    EXPECT_EQ(readFile(target / "notes.txt"), "mine");
    EXPECT_EQ(readFile(target / "WAVE/DATA/02/kick.wav"), "RIFF kick");
    EXPECT_EQ(SpdDocument::parse(readFile(target / "kit004.spd")).root.intValue("Level", -1), 12);
    // No temporary file may remain in the target once an export has finished.
    EXPECT_TRUE(temporariesBelow(target).empty());
}

TEST(KitExport, ASampleWithoutUsableAudioIsExportedWithoutIt) {
    LibraryHarness h;
    KitSpec kit;
    kit.pads[0].wave = 200;
    kit.pads[1].wave = 201;
    kit.pads[2].wave = 202;
    CardBuilder card(h.cardFolder());
    // Three ways to have no usable audio: an empty path, a path that leads out of the data folder,
    // and a path that names a folder. The parameter files are still written and the export
    // succeeds.
    card.tagList()
        .kit(0, kit)
        .wave(2, 0, {.name = "Empty", .path = ""})
        .wave(2, 1, {.name = "Up", .path = "../outside.wav"})
        .wave(2, 2, {.name = "Folder", .path = "02/folder.wav"})
        .folder("WAVE/DATA/02/folder.wav");
    h.open(h.cardFolder());
    fs::path target = h.temp / "exports" / "Kit";
    writeFile(target / "WAVE/DATA/02/keep.wav", "already there");
    ASSERT_TRUE(exportNow(h, 0, target).ok());
    EXPECT_EQ(namesOf(filesBelow(target)),
              (std::set<std::string>{"kit000.spd", "WAVE/PRM/02/00.spd", "WAVE/PRM/02/01.spd",
                                     "WAVE/PRM/02/02.spd", "WAVE/DATA/02/keep.wav"}));
}

TEST(KitExport, AMissingAudioFileStopsTheExportAfterWhatWasWritten) {
    LibraryHarness h;
    exportCard(h.cardFolder());
    // The file is removed before the card is opened, so the sample is known but its audio cannot
    // be read.
    fs::remove(h.cardFolder() / "WAVE/DATA/02/kick.wav");
    h.open(h.cardFolder());
    fs::path target = h.temp / "exports" / "Export";
    auto exported = exportNow(h, 4, target);
    // The message names the path relative to the card, followed by the system's own error text.
    EXPECT_EQ(exported.error(), "Couldn't read \"WAVE/DATA/02/kick.wav\": No such file or directory");
    // The result shows the order of writing: the kit file, then the parameters of 205, then its
    // audio, which fails. Sample 1203 is not reached, and what was written before stays.
    EXPECT_EQ(namesOf(filesBelow(target)), (std::set<std::string>{"kit004.spd", "WAVE/PRM/02/05.spd"}));
}

TEST(KitExport, AFolderWhereAFileIsToBeReplacedIsAFailureAndStays) {
    LibraryHarness h;
    exportCard(h.cardFolder());
    h.open(h.cardFolder());
    fs::path target = h.temp / "exports" / "Export";
    // Writing a file below this path makes "kick.wav" a folder, and one with content, so any
    // replacement would lose data.
    writeFile(target / "WAVE/DATA/02/kick.wav/inside", "a folder's content");
    auto exported = exportNow(h, 4, target);
    EXPECT_EQ(exported.error(), "Couldn't write \"WAVE/DATA/02/kick.wav\": Is a directory");
    EXPECT_EQ(readFile(target / "WAVE/DATA/02/kick.wav/inside"), "a folder's content");
}

TEST(KitExport, ASlotNoKitHasWritesNothing) {
    LibraryHarness h;
    exportCard(h.cardFolder());
    h.open(h.cardFolder());
    fs::path target = h.temp / "exports" / "None";
    auto exported = exportNow(h, 99, target);
    EXPECT_TRUE(exported.ok());
    // Not even an empty target folder is created, because a missing kit is noticed before anything
    // is written. The call still counts as a success.
    EXPECT_FALSE(fs::exists(target));
}

TEST(KitExport, WithoutACardNothingIsWritten) {
    LibraryHarness h;
    h.start();
    fs::path target = h.temp / "exports" / "None";
    // No kit exists without a card either, so the export has nothing to do.
    EXPECT_TRUE(exportNow(h, 0, target).ok());
    EXPECT_FALSE(fs::exists(target));
}

TEST(KitExport, AnExportRunsBesideASave) {
    // Manual mode holds background work back until runAll, which makes it possible to edit between
    // the start of an export and its writing.
    LibraryHarness h(TestBackgroundWork::Mode::manual);
    exportCard(h.cardFolder());
    RolandLibrary& library = h.open(h.cardFolder());
    library.setKitLevel(4, 30);
    Captured<void> saved, exported;
    library.save(saved.callback());
    library.exportKit(4, h.temp / "exports" / "Export", exported.callback());
    EXPECT_EQ(h.platform.background.waitingCount(), 2u);
    // An edit made after the export started does not reach it.
    library.setKitLevel(4, 31);
    h.platform.background.runAll();
    h.platform.mainQueue.pump();
    ASSERT_TRUE(saved.ok() && exported.ok());
    // The level is 30, the value at the time of the exportKit call. The export works on what it
    // took then, although its files were written after the later edit.
    EXPECT_EQ(SpdDocument::parse(readFile(h.temp / "exports/Export/kit004.spd")).root.intValue("Level", -1), 30);
}

// ---- the export folder's name ----

struct TargetCase {
    // Becomes part of the test's name, so it must be unique and consist of letters, digits and
    // underscores.
    const char* label;
    std::string name;
    std::int64_t slot;
    std::string expected;
};

class KitExportTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(KitExportTarget, IsOneFolderDirectlyInsideTheChosenOne) {
    Kit kit;
    kit.slot = GetParam().slot;
    // The kit is built by hand, so it needs a root element before setName can store the character
    // codes in it.
    kit.node = SpdNode::container("KitPrm");
    kit.setName(GetParam().name);
    const fs::path chosen = "/exports";
    const fs::path target = RolandLibrary::exportTarget(chosen, kit);
    EXPECT_EQ(target, chosen / GetParam().expected);
    // Joining a path with an absolute one discards the left side: "/exports" and "/etc" would give
    // "/etc". Checking the parent rules that out.
    EXPECT_EQ(target.parent_path(), chosen);
}

// An empty name, "." or "..", and names with a slash are replaced by "Kit " and the slot plus one,
// so slot 998 gives "Kit 999". Dots inside a longer name are harmless, and "a..b" is kept.
INSTANTIATE_TEST_SUITE_P(Cases, KitExportTarget,
                         ::testing::Values(TargetCase{"named", "Rock", 0, "Rock"},
                                           TargetCase{"unnamed", "", 4, "Kit 5"},
                                           TargetCase{"dotDot", "..", 0, "Kit 1"},
                                           TargetCase{"dot", ".", 9, "Kit 10"},
                                           TargetCase{"slash", "a/b", 998, "Kit 999"},
                                           TargetCase{"leadingSlash", "/etc", 1, "Kit 2"},
                                           TargetCase{"dotsInside", "a..b", 1, "a..b"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(KitExport, AKitNamedDotDotIsWrittenInsideTheChosenFolder) {
    LibraryHarness h;
    KitSpec kit;
    kit.name = "..";
    CardBuilder card(h.cardFolder());
    card.tagList().kit(4, kit);
    RolandLibrary& library = h.open(h.cardFolder());
    fs::path chosen = h.temp / "exports";
    fs::create_directories(chosen);
    ASSERT_TRUE(exportNow(h, 4, RolandLibrary::exportTarget(chosen, *library.findKit(4))).ok());
    // The folder counts from one and the file from zero, so "Kit 5" holds kit004.spd. Had the name
    // ".." been used as it is, the file would lie beside the chosen folder, where the next check
    // looks.
    EXPECT_TRUE(fs::exists(chosen / "Kit 5" / "kit004.spd"));
    EXPECT_FALSE(fs::exists(h.temp / "kit004.spd"));
}

} // namespace
} // namespace padwright::testing
