/*
 * These tests lay out small cards in a temporary folder, open them through RolandLibrary, and
 * compare what the library then holds with what was written. The harness supplies the library
 * together with fake platform services: a folder chooser, bookmarks, preferences and a main queue.
 * load() reports a failure by throwing, while openFolder, chooseFolder and restoreBookmark report
 * through lastError, which the tests read after pumping the main queue. Tests that prepare
 * preferences do so before h.start() creates the library. The groups go from finding the card
 * root, through reading and failing, to state across opens and the ways of opening a folder.
 */
#include "save_fixtures.h"

#include "format/spd_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;

// Keeps the library's order and any repeated slot, so one comparison checks sorting, duplicates
// and skipped files together.
std::vector<std::int64_t> slotsOf(const RolandLibrary& library) {
    std::vector<std::int64_t> slots;
    for (const Kit& kit : library.kits())
        slots.push_back(kit.slot);
    return slots;
}

// Works like slotsOf for samples. A number combines both parts of the identity: bank 2 with file 0
// gives 2 × 100 + 0 = 200.
std::vector<std::int64_t> numbersOf(const RolandLibrary& library) {
    std::vector<std::int64_t> numbers;
    for (const Wave& wave : library.waves())
        numbers.push_back(wave.globalIndex());
    return numbers;
}

// Takes the text from the error's own factory, so the tests check which error is reported and do
// not depend on its wording.
std::string rootNotFoundText() {
    return std::string(LibraryError::rootNotFound().description());
}

// ---- the card root ----

struct RootCase {
    const char* cardAt; // where the card root is, below the temporary folder
    const char* chosen; // the folder the user chooses
    bool found;
};

// The depth counts from the chosen folder: from "vol", the card "vol/backup/card" is two levels
// down and is found, while "vol/a/b/card" is three down and is not. "vol/Roland/SPD-SX" is within
// reach, but putting "x" in the middle moves it out of reach.
TEST(CardRoot, SearchesTheCandidatesUpToTwoLevelsDown) {
    const RootCase cases[] = {
        {"vol/Roland/SPD-SX", "vol", true},               // third candidate
        {"vol/Roland/SPD-SX", "vol/Roland", true},        // second candidate
        {"vol/Roland/SPD-SX", "vol/Roland/SPD-SX", true}, // the folder itself
        {"vol/backup", "vol", true},                      // an entry of the folder
        {"vol/backup/card", "vol", true},                 // an entry of an entry
        {"vol/a/b/card", "vol", false},                   // three levels down
        {"vol/Roland/x/SPD-SX", "vol", false},
    };
    for (const auto& c : cases) {
        // A new temporary folder per case keeps a card of an earlier case from being found by a
        // later search.
        TempFolder temp;
        CardBuilder::standard(temp / c.cardAt);
        fs::create_directories(temp / c.chosen);
        auto root = RolandLibrary::findCardRoot(temp / c.chosen);
        if (c.found) {
            // The assertion has to come before *root, because an empty result must not be
            // dereferenced. It also leaves the whole test, so later cases do not run after such a
            // failure.
            ASSERT_TRUE(root) << c.cardAt << " from " << c.chosen;
            // Compares the identity of the folders and not the spelling of their paths, so a
            // differently written path to the same folder passes.
            EXPECT_TRUE(fs::equivalent(*root, temp / c.cardAt)) << *root;
        } else {
            EXPECT_FALSE(root) << c.cardAt << " from " << c.chosen;
        }
    }
}

// Two of the three names are not enough, and the third one tips the result even as an empty
// regular file. The check is therefore about existence; MissingKitAndSampleFoldersCountAsEmpty
// builds on this with a file named KIT.
TEST(CardRoot, NeedsAllThreeItemsWhichMayBeFiles) {
    TempFolder temp;
    writeFile(temp / "KIT", "");
    writeFile(temp / "WAVE", "");
    EXPECT_FALSE(RolandLibrary::isCardRoot(temp.path()));
    writeFile(temp / "SYSTEM", "");
    EXPECT_TRUE(RolandLibrary::isCardRoot(temp.path()));
}

// Both a missing path and a regular file make listing impossible. The search must answer with an
// empty result for them and let no file system exception out.
TEST(CardRoot, AFolderThatCannotBeListedHasNoRoot) {
    TempFolder temp;
    EXPECT_FALSE(RolandLibrary::findCardRoot(temp / "missing"));
    writeFile(temp / "file", "x");
    EXPECT_FALSE(RolandLibrary::findCardRoot(temp / "file"));
}

// The card sits two levels down, next to a text file that cannot be listed. The search has to get
// past that entry and still descend into "dump".
TEST(CardRoot, FilesAmongTheEntriesAreSkipped) {
    TempFolder temp;
    writeFile(temp / "vol" / "notes.txt", "x");
    CardBuilder::standard(temp / "vol" / "dump" / "SPD");
    auto root = RolandLibrary::findCardRoot(temp / "vol");
    ASSERT_TRUE(root);
    EXPECT_TRUE(fs::equivalent(*root, temp / "vol" / "dump" / "SPD"));
}

// Follows one failure through both ways of reporting: load() throws it, and openFolder() leaves
// its text in lastError.
TEST(Loading, ACardThreeLevelsDownIsNotFound) {
    LibraryHarness h;
    CardBuilder::standard(h.temp / "vol" / "a" / "b" / "SPD-SX");
    RolandLibrary& library = h.start();
    // The inner handler checks the error code and throws the exception on, since EXPECT_THROW
    // would otherwise see none and fail.
    EXPECT_THROW(
        {
            try {
                library.load(h.temp / "vol");
            } catch (const LibraryError& e) {
                EXPECT_EQ(e.code(), LibraryError::Code::rootNotFound);
                throw;
            }
        },
        LibraryError);
    library.openFolder(h.temp / "vol");
    // The outcome of openFolder is looked at only after the main queue has been pumped; the other
    // tests that open folders this way keep the same order.
    h.platform.mainQueue.pump();
    EXPECT_EQ(library.lastError(), rootNotFoundText());
    EXPECT_FALSE(library.isLoaded());
}

// ---- what is read ----

TEST(Loading, ReadsKitsSamplesAndTheTagList) {
    // Serves as the reference for an undisturbed load: contents, flags and documents are all
    // checked against the standard card, whose numbers other tests reuse.
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_FALSE(library.lastError());
    EXPECT_EQ(library.rootURL(), h.cardFolder());
    EXPECT_EQ(library.rootPath(), h.cardFolder().string());
    EXPECT_EQ(slotsOf(library), (std::vector<std::int64_t>{0, 1}));
    // Samples 0 and 1 are in bank 0 and sample 200 is the first file of bank 2, so index 2 in the
    // list must split back into bank 2 and file 0 below.
    EXPECT_EQ(numbersOf(library), (std::vector<std::int64_t>{0, 1, 200}));
    EXPECT_EQ(library.kits()[0].name(), "Rock");
    EXPECT_EQ(library.kits()[1].subName(), "Brushes");
    EXPECT_EQ(library.waves()[2].bank, 2);
    EXPECT_EQ(library.waves()[2].fileNumber, 0);
    ASSERT_TRUE(library.tagList());
    EXPECT_EQ(library.tagList()->count(), 3);
    EXPECT_EQ(library.tagList()->name(1), "Snare");
    for (const Kit& kit : library.kits())
        EXPECT_FALSE(kit.isDirty);
    for (const Wave& wave : library.waves()) {
        EXPECT_FALSE(wave.isDirty);
        EXPECT_FALSE(wave.isPending);
    }
    // The documents are kept apart from the lists and are looked up by slot or sample number, not
    // by position. In this card slot 1 also happens to be index 1, which lets the two be compared
    // further down.
    EXPECT_EQ(library.kitDocs().size(), 2u);
    EXPECT_EQ(library.waveDocs().size(), 3u);
    ASSERT_TRUE(library.tagListDoc());
    EXPECT_EQ(library.tagListDoc()->lineSeparator, "\r\n");
    // A freshly loaded kit holds the same tree as its document. A difference here would mean that
    // loading alone had changed the content.
    EXPECT_EQ(library.kitDocs().at(1).root, library.kits()[1].node);
    EXPECT_FALSE(library.hasUnsavedChanges());
}

TEST(Loading, DocumentsKeepTheirLayout) {
    LibraryHarness h;
    KitSpec crlf;
    crlf.lineSeparator = "\r\n";
    // The file ends with a line break and one more byte, 0x1A, after the last element. Both have
    // to survive as trailing bytes, or writing an unedited kit would change its file.
    crlf.trailing = "\r\n\x1a";
    CardBuilder::standard(h.cardFolder()).kit(3, crlf);
    RolandLibrary& library = h.open(h.cardFolder());
    const SpdDocument& doc = library.kitDocs().at(3);
    EXPECT_EQ(doc.lineSeparator, "\r\n");
    EXPECT_EQ(doc.trailingBytes, "\r\n\x1a");
    // Serializing has to reproduce the file byte for byte, which covers the separators between
    // elements as well as the tail.
    EXPECT_EQ(doc.serialize(), kitFileText(crlf));
}

TEST(Loading, KitFileNamesFollowTheRules) {
    // Of the names below, only lower-case "kit", a number and lower-case ".spd" count. Padding is
    // optional and a sign is allowed, so kit7.spd gives slot 7 and kit-1.spd gives slot -1, which
    // sorts first. The other names are passed over without failing the load.
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList()
        .kit(0)
        .kit(1)
        .file("KIT/notes.txt", kitFileText({}))
        .file("KIT/kit.spd", kitFileText({}))
        .file("KIT/KIT002.spd", kitFileText({}))
        .file("KIT/kit003.SPD", kitFileText({}))
        .file("KIT/._kit004.spd", "\x00\x05\x16\x07")
        .file("KIT/kitx.spd", kitFileText({}))
        .file("KIT/kit7.spd", kitFileText({}))
        .file("KIT/kit-1.spd", kitFileText({}));
    RolandLibrary& library = h.open(h.cardFolder());
    EXPECT_EQ(slotsOf(library), (std::vector<std::int64_t>{-1, 0, 1, 7}));
}

TEST(Loading, SampleFileNamesFollowTheRules) {
    // Bank folders and file names both have to be numbers, padded or not: "3/4.spd" becomes 3 ×
    // 100 + 4 = 304. A plain file named "7" where a bank folder could be is skipped too, and must
    // not fail the load.
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList()
        .wave(2, 0, {.name = "Zero"})
        .file("WAVE/PRM/02/01.SPD", waveFileText({}))
        .file("WAVE/PRM/02/x.spd", waveFileText({}))
        .file("WAVE/PRM/02/.spd", waveFileText({}))
        .file("WAVE/PRM/x/00.spd", waveFileText({}))
        .file("WAVE/PRM/7", "not a folder")
        .file("WAVE/PRM/3/4.spd", waveFileText({.name = "Short"}));
    RolandLibrary& library = h.open(h.cardFolder());
    EXPECT_EQ(numbersOf(library), (std::vector<std::int64_t>{200, 304}));
    EXPECT_EQ(library.wave(304)->name(), "Short");
}

// Bank and file numbers whose globalIndex (bank × 100 + file number) would not fit 64 bits are
// skipped like names that are no numbers; the largest that fit are read. Importing, saving (the
// wavelists) and exporting such a card compute nothing that overflows either.
TEST(Loading, NumbersWhoseGlobalIndexWouldNotFitAreSkipped) {
    struct Case {
        const char* bank;
        const char* file;
        std::optional<std::int64_t> globalIndex; // none: skipped
    };
    // The largest 64-bit value is 92233720368547758 × 100 + 7, so file 07 of that bank just fits
    // and file 08 is one too many. On the negative side the limit is one further, so file -08
    // still fits. In the cases with bank 02 or -2 the file number alone is in range, and adding
    // the 200 or -200 overflows.
    const Case cases[] = {
        {"92233720368547759", "00.spd", std::nullopt},
        {"-92233720368547759", "00.spd", std::nullopt},
        {"02", "9223372036854775807.spd", std::nullopt},
        {"-2", "-9223372036854775808.spd", std::nullopt},
        {"92233720368547758", "08.spd", std::nullopt},
        {"92233720368547758", "07.spd", std::numeric_limits<std::int64_t>::max()},
        {"-92233720368547758", "-08.spd", std::numeric_limits<std::int64_t>::min()},
    };
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    // The pad refers to the largest sample number that can exist, so saving and exporting this kit
    // have to handle it as well.
    KitSpec kit;
    kit.pads[0].wave = std::numeric_limits<std::int64_t>::max();
    // A slot is not multiplied by anything, so the largest 64-bit value is a valid slot and this
    // kit is expected to load.
    card.tagList().kit(0).file("KIT/kit9223372036854775807.spd", kitFileText(kit)).audio("far.wav");
    std::vector<std::int64_t> expected;
    for (const Case& c : cases) {
        card.file(std::string("WAVE/PRM/") + c.bank + "/" + c.file, waveFileText({.name = "Far", .path = "far.wav"}));
        if (c.globalIndex)
            expected.push_back(*c.globalIndex);
    }
    // The cases list the largest number before the smallest, while the library returns its samples
    // in ascending order.
    std::sort(expected.begin(), expected.end());
    RolandLibrary& library = h.open(h.cardFolder());
    EXPECT_EQ(numbersOf(library), expected);

    writeFile(h.temp / "new.wav", "RIFF new");
    auto imported = importNow(h, h.temp / "new.wav", "New");
    // The samples that were read lie far outside the usual banks, so the first free number is
    // still 200. The -1 stands in after a failed import, so that the message is printed and an
    // empty result is not dereferenced.
    EXPECT_EQ(imported.ok() ? (*imported.result)->value() : -1, 200) << imported.error();
    auto saved = saveNow(h);
    EXPECT_TRUE(saved.ok()) << saved.error();
    EXPECT_NE(readFile(h.cardFolder() / "SYSTEM/wavelist_name.spd").find("9223372036854775807"), std::string::npos);

    const Kit& last = library.kits().back();
    // The displayed number is the slot plus one, here 9223372036854775808, which no longer fits a
    // signed 64-bit integer. The text therefore cannot come from a plain signed addition.
    EXPECT_EQ(last.displayNumber(), "9223372036854775808");
    const fs::path target = RolandLibrary::exportTarget(h.temp / "export", last);
    EXPECT_EQ(target.filename(), "Kit 9223372036854775808");
    Captured<void> exported;
    library.exportKit(last.slot, target, exported.callback());
    h.platform.mainQueue.pump();
    EXPECT_TRUE(exported.ok()) << exported.error();
    // The export folder carries the displayed number but the file inside keeps the slot number, so
    // the two differ by one.
    EXPECT_TRUE(fs::exists(target / "kit9223372036854775807.spd"));
}

TEST(Loading, MissingKitAndSampleFoldersCountAsEmpty) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    // KIT is removed and then replaced by an empty file, which keeps the folder a valid card root
    // while leaving no kits to list. WAVE stays in place and only its PRM folder is gone.
    card.tagList().remove("KIT").remove("WAVE/PRM").file("KIT", "");
    RolandLibrary& library = h.open(h.cardFolder());
    EXPECT_TRUE(library.isLoaded());
    EXPECT_TRUE(library.kits().empty());
    EXPECT_TRUE(library.waves().empty());
}

TEST(Loading, ListsAreSortedByIdentity) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList();
    // The slots are written out of order and with different digit counts. Sorting has to be
    // numeric: as text, 120 would come before 3.
    for (std::int64_t slot : {9, 3, 120, 0, 57})
        card.kit(slot, {.name = "K" + std::to_string(slot)});
    for (std::int64_t bank : {12, 2, 0})
        for (std::int64_t file : {40, 3, 0})
            card.wave(bank, file, {});
    RolandLibrary& library = h.open(h.cardFolder());
    EXPECT_EQ(slotsOf(library), (std::vector<std::int64_t>{0, 3, 9, 57, 120}));
    // Sample order follows the combined number, so all of bank 2 comes before bank 12 even though
    // bank 12 was written first.
    EXPECT_EQ(numbersOf(library), (std::vector<std::int64_t>{0, 3, 40, 200, 203, 240, 1200, 1203, 1240}));
    EXPECT_EQ(library.findKit(57)->name(), "K57");
}

// The names of the folder's entries among the given ones, in the order the file system lists them.
std::vector<std::string> listingOrder(const fs::path& folder, const std::vector<std::string>& names) {
    std::vector<std::string> listed;
    // The standard leaves the order of directory_iterator open, so the expected order is read from
    // the disk and not assumed. This holds only while the folder stays unchanged between this call
    // and the load.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (std::ranges::find(names, entry.path().filename().string()) != names.end())
            listed.push_back(entry.path().filename().string());
    return listed;
}

TEST(Loading, FilesOfTheSameIdentityAreAllListedAndTheLaterListedDocumentIsKept) {
    // Two file names can mean the same slot or sample number, since padding is optional. The lists
    // keep both entries, while the documents are keyed by number and can hold just one.
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList()
        .kit(1, {.name = "Padded"})
        .file("KIT/kit1.spd", kitFileText({.name = "Short"}))
        .kit(0, {.name = "First"})
        .wave(2, 1, {.name = "Padded"})
        .file("WAVE/PRM/02/1.spd", waveFileText({.name = "Short"}))
        .wave(2, 0, {.name = "First"});
    const auto kitOrder = listingOrder(h.cardFolder() / "KIT", {"kit001.spd", "kit1.spd"});
    const auto waveOrder = listingOrder(h.cardFolder() / "WAVE/PRM/02", {"01.spd", "1.spd"});
    // kit001.spd and 01.spd hold "Padded", kit1.spd and 1.spd "Short".
    auto nameIn = [](const std::string& file) {
        return std::string(file == "kit001.spd" || file == "01.spd" ? "Padded" : "Short");
    };
    RolandLibrary& library = h.open(h.cardFolder());

    // The entries with equal numbers must stay in listing order after sorting, so a sort that is
    // not stable could break the next two checks.
    ASSERT_EQ(slotsOf(library), (std::vector<std::int64_t>{0, 1, 1}));
    EXPECT_EQ(library.kits()[1].name(), nameIn(kitOrder[0]));
    EXPECT_EQ(library.kits()[2].name(), nameIn(kitOrder[1]));
    ASSERT_EQ(library.kitDocs().size(), 2u);
    // Wrapping the document's root in a temporary Kit reads the name through the same accessor as
    // for the listed kits. The later listed file has to win here.
    EXPECT_EQ((Kit{1, library.kitDocs().at(1).root}.name()), nameIn(kitOrder[1]));

    ASSERT_EQ(numbersOf(library), (std::vector<std::int64_t>{200, 201, 201}));
    EXPECT_EQ(library.waves()[1].name(), nameIn(waveOrder[0]));
    EXPECT_EQ(library.waves()[2].name(), nameIn(waveOrder[1]));
    ASSERT_EQ(library.waveDocs().size(), 2u);
    EXPECT_EQ((Wave{2, 1, library.waveDocs().at(201).root}.name()), nameIn(waveOrder[1]));
}

TEST(Loading, ALargeCardLoadsWhole) {
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList();
    for (std::int64_t slot = 0; slot < 200; ++slot)
        card.kit(slot, {.name = "Kit" + std::to_string(slot)});
    for (std::int64_t bank = 0; bank < 10; ++bank)
        for (std::int64_t file = 0; file < 100; ++file)
            card.wave(bank, file, {.name = std::to_string(bank * 100 + file)});
    RolandLibrary& library = h.open(h.cardFolder());
    ASSERT_EQ(library.kits().size(), 200u);
    ASSERT_EQ(library.waves().size(), 1000u);
    // Banks 0 to 9 are full, so position and number coincide: index 250 is bank 2, file 50.
    // Assertions stop at the first mismatch and avoid up to a thousand repeated failures.
    for (std::size_t i = 0; i < library.waves().size(); ++i) {
        ASSERT_EQ(library.waves()[i].globalIndex(), static_cast<std::int64_t>(i));
        ASSERT_EQ(library.waves()[i].name(), std::to_string(i));
    }
    EXPECT_EQ(library.kits()[150].name(), "Kit150");
}

TEST(Loading, ACardWithHundredsOfBankFoldersLoadsWhole) {
    // More bank folders than a load keeps open at once: the rest are read by their full paths.
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    card.tagList();
    for (std::int64_t bank = 0; bank < 300; ++bank)
        card.wave(bank, 7, {.name = "B" + std::to_string(bank)});
    RolandLibrary& library = h.open(h.cardFolder());
    ASSERT_EQ(library.waves().size(), 300u);
    for (std::int64_t bank = 0; bank < 300; ++bank) {
        // With one sample in each bank, the position in the sorted list equals the bank number:
        // index 12 holds 12 × 100 + 7 = 1207.
        const Wave& wave = library.waves()[static_cast<std::size_t>(bank)];
        ASSERT_EQ(wave.globalIndex(), bank * 100 + 7);
        ASSERT_EQ(wave.name(), "B" + std::to_string(bank));
    }
}

// ---- failures ----

// Opens the standard card, then a second card that differs; returns the library.
RolandLibrary& openFirstCard(LibraryHarness& h) {
    RolandLibrary& library = h.openStandardCard();
    // The unsaved name is a marker. expectFirstCardKept looks for it afterwards, so a reload of
    // the same card could not pass for an untouched one.
    library.setKitName(0, "Edited");
    return library;
}

// To be called after a failed open that followed openFirstCard. It checks root, lists, the unsaved
// edit and the loaded flag together, because a load that replaced only some of them would leave a
// mix of two cards.
void expectFirstCardKept(const LibraryHarness& h) {
    const RolandLibrary& library = *h.library;
    EXPECT_EQ(library.rootURL(), h.cardFolder());
    EXPECT_EQ(slotsOf(library), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(library.kits()[0].name(), "Edited");
    EXPECT_TRUE(library.kits()[0].isDirty);
    EXPECT_EQ(numbersOf(library), (std::vector<std::int64_t>{0, 1, 200}));
    EXPECT_TRUE(library.isLoaded());
}

TEST(Loading, AParseFailureKeepsTheOpenCardAndNamesNoFile) {
    LibraryHarness h;
    RolandLibrary& library = openFirstCard(h);
    fs::path other = h.temp / "other";
    // A kit file has to begin with "<", so the single "x" fails at offset 0, the position used in
    // the expected text below.
    CardBuilder::standard(other).file("KIT/kit005.spd", "x");
    EXPECT_THROW(library.load(other), SpdParseError);

    library.openFolder(other);
    h.platform.mainQueue.pump();
    std::string expected = SpdParseError::unexpectedByte("<", 0).description();
    EXPECT_EQ(library.lastError(), expected);
    EXPECT_EQ(library.lastError()->find("kit005"), std::string::npos);
    expectFirstCardKept(h);
    // Only a load that succeeds clears the undo history; after a failure the edit made before it
    // can still be undone.
    EXPECT_TRUE(library.undoManager().canUndo());
}

TEST(Loading, AMissingTagListFailsTheLoad) {
    LibraryHarness h;
    RolandLibrary& library = openFirstCard(h);
    fs::path other = h.temp / "other";
    CardBuilder::standard(other).remove("SYSTEM/tag_list.spd");
    library.openFolder(other);
    h.platform.mainQueue.pump();
    // The path in the message is relative to the card root, which keeps the temporary folder out
    // of the expected text.
    EXPECT_EQ(library.lastError(), "Couldn't read \"SYSTEM/tag_list.spd\": No such file or directory");
    expectFirstCardKept(h);
}

TEST(Loading, AnUnreadableSampleFileFailsTheLoad) {
    LibraryHarness h;
    RolandLibrary& library = openFirstCard(h);
    fs::path other = h.temp / "other";
    // A folder with a sample file's name cannot be read as a file.
    CardBuilder::standard(other).folder("WAVE/PRM/03/01.spd");
    library.openFolder(other);
    h.platform.mainQueue.pump();
    ASSERT_TRUE(library.lastError());
    // rfind with start position 0 finds the text only at the very beginning. The reason after the
    // colon comes without a check, as its wording may differ between systems.
    EXPECT_EQ(library.lastError()->rfind("Couldn't read \"WAVE/PRM/03/01.spd\": ", 0), 0u)
        << *library.lastError();
    expectFirstCardKept(h);
}

TEST(Loading, TheFirstFailureInReadingOrderIsReported) {
    // Kits are read before samples, samples before the tag list, each folder in listing order.
    LibraryHarness h;
    CardBuilder card(h.cardFolder());
    // Breaks all three stages at once: the tag list is missing, a sample file is unterminated and
    // so is kit 1. As kits come first, neither of the other two errors may show up.
    card.remove("SYSTEM/tag_list.spd").file("WAVE/PRM/02/00.spd", "<a>").file("KIT/kit001.spd", "<WvPrm>");
    for (std::int64_t slot = 2; slot < 120; ++slot)
        card.kit(slot);
    card.file("KIT/kit120.spd", "x");
    RolandLibrary& library = h.start();

    // Which broken kit file comes first in the listing decides the error.
    std::string expected;
    for (const auto& entry : fs::directory_iterator(h.cardFolder() / "KIT")) {
        auto name = entry.path().filename().string();
        if (name == "kit001.spd") {
            // The opening tag "<WvPrm>" is seven characters long, so the parser runs out of input
            // at offset 7 while looking for the closing tag.
            expected = SpdParseError::unterminated("</WvPrm>", 7).description();
            break;
        }
        if (name == "kit120.spd") {
            expected = SpdParseError::unexpectedByte("<", 0).description();
            break;
        }
    }
    // If the error depended on which file finished reading first, it could change from one run to
    // the next. Five opens of the same card must all give the same text.
    for (int attempt = 0; attempt < 5; ++attempt) {
        library.openFolder(h.cardFolder());
        h.platform.mainQueue.pump();
        EXPECT_EQ(library.lastError(), expected);
    }
    EXPECT_FALSE(library.isLoaded());
}

// ---- state across opens ----

TEST(Loading, ReopeningDropsEditsAndKeepsSelectionAndClipboards) {
    // Two kinds of state are set up before the reload: edits that belong to the card and must
    // vanish, and selection, clipboards and recent kits, which must stay.
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.setKitName(0, "Edited");
    library.setWaveTag(200, 2);
    library.renameTag(0, "Boom");
    library.setSelectedKitSlot(1);
    library.setSelectedPadIndex(4);
    library.copyPads(0);
    library.setCopiedWaveIndex(1);
    library.noteRecentKit(1);
    // Plants an old message, so that the check after the load shows a successful open clearing it.
    library.setLastError(std::string("old"));

    library.load(h.cardFolder());
    EXPECT_EQ(library.kits()[0].name(), "Rock");
    EXPECT_FALSE(library.hasUnsavedChanges());
    EXPECT_EQ(library.tagList()->name(0), "Kick");
    EXPECT_FALSE(library.lastError());
    EXPECT_EQ(library.selectedKitSlot(), 1);
    EXPECT_EQ(library.selectedPadIndex(), 4);
    EXPECT_TRUE(library.copiedPads());
    EXPECT_EQ(library.copiedWaveIndex(), 1);
    EXPECT_EQ(library.recentKitSlots(), (std::vector<std::int64_t>{1}));
}

TEST(Loading, AnOpenEmptiesTheUndoHistory) {
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    library.setKitName(0, "One");
    // Closing the group keeps the two renames as separate steps. The single undo below then leaves
    // one step to undo and one to redo, so the final checks cover two non-empty histories.
    library.undoManager().endGroup();
    library.setKitName(0, "Two");
    library.undoManager().endGroup();
    library.undoManager().undo();
    ASSERT_TRUE(library.undoManager().canRedo());
    library.load(h.cardFolder());
    EXPECT_FALSE(library.undoManager().canUndo());
    EXPECT_FALSE(library.undoManager().canRedo());
}

TEST(Loading, AnnouncesTheReplacedFields) {
    LibraryHarness h;
    CardBuilder::standard(h.cardFolder());
    RolandLibrary& library = h.start();
    // Drops whatever was announced during start-up, so the list compared below comes from the load
    // alone.
    h.changes.clear();
    library.load(h.cardFolder());
    std::vector<Field> fields;
    for (const Change& change : h.changes) {
        fields.push_back(change.field);
        EXPECT_EQ(change.kind, Change::Kind::reset);
    }
    // The sequence is checked along with the set: observers hear of the new contents first, and of
    // isLoaded and lastError last.
    EXPECT_EQ(fields, (std::vector<Field>{Field::kits, Field::waves, Field::tagList, Field::pendingDeletions,
                                          Field::rootPath, Field::isLoaded, Field::lastError}));
}

// ---- the three ways in ----

TEST(ChooseFolder, AsksForTheCardFolderAndRemembersIt) {
    LibraryHarness h;
    CardBuilder::standard(h.cardFolder());
    RolandLibrary& library = h.start();
    // The fake chooser gives this folder as the user's answer. A test that leaves it unset acts as
    // a user who cancels.
    h.platform.chooser.answer = h.cardFolder();
    library.chooseFolder();
    h.platform.mainQueue.pump();

    ASSERT_EQ(h.platform.chooser.requests.size(), 1u);
    const FolderRequest& request = h.platform.chooser.requests[0];
    EXPECT_EQ(request.prompt, "Choose");
    EXPECT_EQ(request.message, "Choose the SPD-SX volume (or the Roland/SPD-SX folder)");
    // The start folder depends on the machine that runs the test, so only its presence is checked.
    EXPECT_FALSE(request.startFolder.empty());

    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(h.platform.bookmarks.accessStarted, (std::vector<fs::path>{h.cardFolder()}));
    auto stored = h.platform.preferences.bytesValue(RolandLibrary::bookmarkKey);
    ASSERT_TRUE(stored);
    // The stored bytes are resolved back to a path before comparing, which leaves their format out
    // of the test.
    EXPECT_EQ(h.platform.bookmarks.resolve(*stored), h.cardFolder());
}

TEST(ChooseFolder, CancellingDoesNothing) {
    LibraryHarness h;
    RolandLibrary& library = h.start();
    h.changes.clear();
    library.chooseFolder();
    h.platform.mainQueue.pump();
    EXPECT_FALSE(library.isLoaded());
    // Cancelling must not even announce a change, so observers have no reason to refresh.
    EXPECT_TRUE(h.changes.empty());
    EXPECT_FALSE(h.platform.preferences.bytesValue(RolandLibrary::bookmarkKey));
}

TEST(ChooseFolder, ABookmarkThatCannotBeMadeKeepsTheOldOne) {
    LibraryHarness h;
    CardBuilder::standard(h.cardFolder());
    Bytes old{'o', 'l', 'd'};
    h.platform.preferences.setBytes(RolandLibrary::bookmarkKey, old);
    RolandLibrary& library = h.start();
    // Making the bookmark fails from here on, but opening the card does not depend on it. The card
    // loads and the earlier bookmark bytes are left as they were.
    h.platform.bookmarks.failMake = true;
    h.platform.chooser.answer = h.cardFolder();
    library.chooseFolder();
    h.platform.mainQueue.pump();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(h.platform.preferences.bytesValue(RolandLibrary::bookmarkKey), old);
}

TEST(ChooseFolder, AFolderThatIsNotACardSetsLastErrorButIsRemembered) {
    LibraryHarness h;
    fs::create_directories(h.temp / "empty");
    RolandLibrary& library = h.start();
    h.platform.chooser.answer = h.temp / "empty";
    library.chooseFolder();
    h.platform.mainQueue.pump();
    EXPECT_EQ(library.lastError(), rootNotFoundText());
    // Remembering the folder does not wait for a successful load. A later restoreBookmark can
    // therefore meet a folder without a card, which AFailedLoadIsReported covers.
    EXPECT_TRUE(h.platform.preferences.bytesValue(RolandLibrary::bookmarkKey));
}

TEST(RestoreBookmark, ReopensTheRememberedFolder) {
    LibraryHarness h;
    CardBuilder::standard(h.cardFolder());
    // The bookmark is made by a separate PathBookmarks object and stored before the library
    // starts, as if an earlier session had left it.
    h.platform.preferences.setBytes(RolandLibrary::bookmarkKey, *PathBookmarks().make(h.cardFolder()));
    RolandLibrary& library = h.start();
    library.restoreBookmark();
    h.platform.mainQueue.pump();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(h.platform.bookmarks.accessStarted, (std::vector<fs::path>{h.cardFolder()}));
}

TEST(RestoreBookmark, StaysSilentWhenItCannotReopen) {
    struct Case {
        const char* what;
        bool store;
        bool failResolve;
        bool refuseAccess;
    };
    for (const Case& c : {Case{"no bookmark", false, false, false}, Case{"unresolvable", true, true, false},
                          Case{"access refused", true, false, true}}) {
        LibraryHarness h;
        // A good card is present in all three cases, so the bookmark or the access to it is the
        // sole reason that nothing opens.
        CardBuilder::standard(h.cardFolder());
        if (c.store)
            h.platform.preferences.setBytes(RolandLibrary::bookmarkKey,
                                            *PathBookmarks().make(h.cardFolder()));
        h.platform.bookmarks.failResolve = c.failResolve;
        h.platform.bookmarks.refuseAccess = c.refuseAccess;
        RolandLibrary& library = h.start();
        library.restoreBookmark();
        h.platform.mainQueue.pump();
        EXPECT_FALSE(library.isLoaded()) << c.what;
        EXPECT_FALSE(library.lastError()) << c.what;
    }
}

TEST(RestoreBookmark, AFolderThatIsGoneDoesNotResolve) {
    LibraryHarness h;
    // The folder was never created. Resolving has to fail before access is requested, which is why
    // no started access is expected.
    h.platform.preferences.setBytes(RolandLibrary::bookmarkKey, *PathBookmarks().make(h.temp / "gone"));
    RolandLibrary& library = h.start();
    library.restoreBookmark();
    h.platform.mainQueue.pump();
    EXPECT_FALSE(library.lastError());
    EXPECT_TRUE(h.platform.bookmarks.accessStarted.empty());
}

// Marks the limit of the silence tested above: once the bookmark resolves and access is granted, a
// failing load sets lastError as usual.
TEST(RestoreBookmark, AFailedLoadIsReported) {
    LibraryHarness h;
    fs::create_directories(h.temp / "empty");
    h.platform.preferences.setBytes(RolandLibrary::bookmarkKey, *PathBookmarks().make(h.temp / "empty"));
    RolandLibrary& library = h.start();
    library.restoreBookmark();
    h.platform.mainQueue.pump();
    EXPECT_EQ(library.lastError(), rootNotFoundText());
}

// The counterpart to chooseFolder: the card loads in the same way, but nothing is remembered for
// the next start and no access is begun.
TEST(OpenFolder, StoresNoBookmarkAndStartsNoAccess) {
    LibraryHarness h;
    CardBuilder::standard(h.cardFolder());
    RolandLibrary& library = h.start();
    library.openFolder(h.cardFolder());
    h.platform.mainQueue.pump();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_FALSE(h.platform.preferences.bytesValue(RolandLibrary::bookmarkKey));
    EXPECT_TRUE(h.platform.bookmarks.accessStarted.empty());
}

TEST(OpenFolder, StartFolderFallsBackToHome) {
    FixedFolders folders;
    // Neither the home folder nor the user name is expected to exist, so no folder derived from
    // them should be picked by accident. The result then depends only on whether the system has
    // /Volumes.
    folders.homeFolder = "/home/nobody-here";
    folders.user = "padwright-no-such-user";
    fs::path start = removableMediaFolder(folders);
    if (!fs::is_directory("/Volumes"))
        EXPECT_EQ(start, folders.homeFolder);
    else
        EXPECT_EQ(start, "/Volumes");
}

} // namespace
} // namespace padwright::testing
