// Cards whose contents try to lead the library out of the card: paths with "..", absolute
// paths, symbolic links out of the card, pipes and devices where files should be, files too
// deep or too large, names that are not valid UTF-8. Opening, duplicating, exporting, deleting
// and saving either work or fail with a clear message, and never read, change or remove
// anything outside the card and the export folder.
#include "save_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;

// What a folder holds, without following links: each item's type, bytes and times.
struct Item {
    fs::file_type type;
    std::string bytes;
    std::int64_t modified = 0; // nanoseconds
    std::int64_t accessed = 0; // nanoseconds; files only (listing a folder touches its own)

    friend bool operator==(const Item&, const Item&) = default;
};

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Times first, then the bytes. Reading them changes the access times: age the folder again
// before what is to be watched.
std::map<std::string, Item> survey(const fs::path& folder) {
    std::map<std::string, Item> items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0) << entry.path();
        Item item{entry.symlink_status().type(), {}, nanoseconds(info.st_mtim), 0};
        if (S_ISREG(info.st_mode))
            item.accessed = nanoseconds(info.st_atim);
        items.emplace(entry.path().lexically_relative(folder).generic_string(), item);
    }
    for (auto& [name, item] : items)
        if (item.type == fs::file_type::regular)
            item.bytes = readFile(folder / name);
    return items;
}

// Sets an item's times to a day long past, so that the next read of a file shows in its access
// time also where the file system updates access times only now and then.
void age(const fs::path& item) {
    const timespec past[2] = {{978'307'200, 0}, {978'307'200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, item.c_str(), past, AT_SYMLINK_NOFOLLOW), 0) << item;
}

// Ages the folder and everything in it; folders last, since aging a file leaves its folder alone.
void ageAll(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        age(entry.path());
    age(folder);
}

// True when reading a file changes its access time here (not on file systems mounted noatime).
bool readsShow(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    writeFile(probe, "probe");
    age(probe);
    struct stat before {}, after {};
    ::stat(probe.c_str(), &before);
    (void)readFile(probe);
    ::stat(probe.c_str(), &after);
    fs::remove(probe);
    return nanoseconds(after.st_atim) != nanoseconds(before.st_atim);
}

void expectUntouched(const std::map<std::string, Item>& before, std::map<std::string, Item> after,
                     bool compareReads) {
    if (!compareReads) {
        auto before2 = before;
        for (auto* items : {&before2, &after})
            for (auto& [name, item] : *items)
                item.accessed = 0;
        EXPECT_EQ(before2, after);
        return;
    }
    for (const auto& [name, item] : before) {
        auto now = after.find(name);
        if (now == after.end()) {
            ADD_FAILURE() << name << " is gone";
            continue;
        }
        EXPECT_EQ(now->second.bytes, item.bytes) << name;
        EXPECT_EQ(now->second.modified, item.modified) << name;
        EXPECT_EQ(now->second.accessed, item.accessed) << name << " was read";
    }
    for (const auto& [name, item] : after)
        EXPECT_TRUE(before.contains(name)) << name << " was added";
}

struct HostileCase {
    const char* label;
    // Plants the hostile content on the card; outside is the folder beside it.
    std::function<void(CardBuilder& card, const fs::path& outside)> plant;
    std::string openError;      // empty: the card opens
    std::string duplicateError; // of sample 200; "{card}" stands for the card folder
    std::string exportError;    // of kit 0
    std::string saveError;      // of the edits below
    std::string removedAudio;   // what deleting sample 200 removes besides its parameter file
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) { return out << c.label; }

std::string withCard(std::string text, const fs::path& card) {
    if (auto at = text.find("{card}"); at != std::string::npos)
        text.replace(at, 6, card.string());
    return text;
}

// Sample 200 with its Path element, and nothing else planted.
std::function<void(CardBuilder&, const fs::path&)> pathOnly(std::string path) {
    return [path](CardBuilder& card, const fs::path&) {
        card.wave(2, 0, {.name = "Hostile", .path = path});
    };
}

// Sample 200 with Path "02/<name>", and in WAVE/DATA/02/<name> what make puts there.
std::function<void(CardBuilder&, const fs::path&)> audioIs(
    std::string name, std::function<void(const fs::path& at, const fs::path& outside)> make) {
    return [name, make](CardBuilder& card, const fs::path& outside) {
        card.wave(2, 0, {.name = "Hostile", .path = "02/" + name}).folder("WAVE/DATA/02");
        make(card.root() / "WAVE/DATA/02" / name, outside);
    };
}

// A usual sample 200, and at a card path what make puts there.
std::function<void(CardBuilder&, const fs::path&)> itemIs(
    std::string relative, std::function<void(const fs::path& at, const fs::path& outside)> make) {
    return [relative, make](CardBuilder& card, const fs::path& outside) {
        card.wave(2, 0, {.name = "Loop", .path = "02/loop.wav"}, "RIFF loop");
        std::error_code ignored;
        fs::remove_all(card.root() / relative, ignored);
        make(card.root() / relative, outside);
    };
}

void makePipe(const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0) << at; }

std::function<void(const fs::path&, const fs::path&)> linkTo(std::string target) {
    return [target](const fs::path& at, const fs::path& outside) {
        fs::path resolvedTarget = target.starts_with("outside/") ? outside / target.substr(8) : fs::path(target);
        fs::create_symlink(resolvedTarget, at);
    };
}

void makeFolder(const fs::path& at, const fs::path&) { writeFile(at / "inside.wav", "RIFF inside"); }

std::string nestedTooDeep() {
    std::string text;
    for (int i = 0; i < 100'000; ++i)
        text += "<a>";
    return text;
}

std::string parseErrorOf(const std::string& bytes) {
    try {
        (void)SpdDocument::parse(bytes);
    } catch (const SpdParseError& error) {
        return error.description();
    }
    return "parses";
}

// Kit 0 with name codes that are no Unicode scalars or spell a path and a text that is not
// UTF-8, and sample 200 with a Path that is not UTF-8 either (read as replacement characters,
// so it no longer names the file of those bytes).
void plantInvalidUtf8(CardBuilder& card, const fs::path&) {
    card.file("KIT/kit000.spd", "<KitPrm>\n\t<Nm0>55296</Nm0>\n\t<Nm1>1114112</Nm1>\n\t<Nm2>47</Nm2>\n"
                                "\t<Nm3>-3</Nm3>\n\t<Nm4>46</Nm4>\n\t<Memo>\xc0\xaf</Memo>\n"
                                "\t<PadPrm>\n\t\t<Wv>200</Wv>\n\t</PadPrm>\n</KitPrm>\n");
    card.file("WAVE/PRM/02/00.spd", "<WvPrm>\n\t<Nm0>56320</Nm0>\n\t<Nm1>-1</Nm1>\n"
                                    "\t<Path>02/\xff\xfe.wav</Path>\n</WvPrm>\n");
    card.audio("02/\xff\xfe.wav", "RIFF invalid");
}

const std::string kInvalidElementName = "<KitPrm>\n\t<N\xff>1</N\xff>\n</KitPrm>\n";
const std::string kRepairedAudio = "WAVE/DATA/02/\xEF\xBF\xBD\xEF\xBF\xBD.wav";

const std::string kOutside = "It is a link to a place outside the card";
const std::string kLoop = std::error_code(ELOOP, std::generic_category()).message();
const std::string kNotLoaded = "No SPD-SX folder has been loaded yet.";

class HostileCard : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCard, StaysInsideTheCardAndTheExportFolder) {
    const HostileCase& c = GetParam();
    LibraryHarness h;
    const fs::path outside = h.temp / "outside";
    writeFile(outside / "victim.wav", "RIFF outside");
    writeFile(outside / "secret.spd", kitFileText({.name = "Secret"}));
    writeFile(outside / "kits/kit000.spd", kitFileText({.name = "Away"}));
    writeFile(outside / "kits/.kit000.spd.1.padwright-tmp", "looks like a leftover");
    writeFile(outside / "prm/00.spd", waveFileText({.name = "Away", .path = "05/away.wav"}));
    writeFile(outside / ".00.spd.1.padwright-tmp", "looks like a leftover");

    KitSpec base{.name = "Base"};
    base.pads[0].wave = 200;
    base.pads[1].wave = 1;
    CardBuilder card(h.cardFolder());
    card.tagList().kit(0, base).wave(0, 1, {.name = "Snare", .path = "00/snare.wav"}, "RIFF snare");
    c.plant(card, outside);
    writeFile(h.temp / "new.wav", "RIFF new");
    const bool compareReads = readsShow(h.temp.path());
    // Listing the card reads through its links: before the outside is watched, and after.
    const auto cardBefore = filesBelow(h.cardFolder());
    ageAll(outside);
    const auto outsideBefore = survey(outside);
    ageAll(outside);

    h.start();
    RolandLibrary& library = *h.library;
    library.setBackupBeforeSaveEnabled(true);
    library.openFolder(h.cardFolder());
    h.platform.mainQueue.pump();
    if (!c.openError.empty()) {
        EXPECT_EQ(library.lastError(), std::optional<std::string>(c.openError));
        EXPECT_FALSE(library.isLoaded());
        expectUntouched(outsideBefore, survey(outside), compareReads);
        return;
    }
    ASSERT_EQ(library.lastError(), std::nullopt);

    Captured<void> duplicated;
    library.duplicateWave(200, duplicated.callback());
    h.platform.mainQueue.pump();
    EXPECT_EQ(duplicated.error(), withCard(c.duplicateError, h.cardFolder()));
    if (duplicated.ok())
        library.deleteWave(201); // the copy, pending: only its staged file goes

    const fs::path exportFolder = h.temp / "export";
    const fs::path target = RolandLibrary::exportTarget(exportFolder, *library.findKit(0));
    EXPECT_EQ(target.parent_path(), exportFolder);
    Captured<void> exported;
    library.exportKit(0, target, exported.callback());
    h.platform.mainQueue.pump();
    EXPECT_EQ(exported.error(), c.exportError);

    library.setKitLevel(0, 42);
    ASSERT_EQ((*importNow(h, h.temp / "new.wav", "New").result)->value(), 201);
    library.deleteWave(200);
    auto saved = saveNow(h);
    EXPECT_EQ(saved.error(), c.saveError);
    expectUntouched(outsideBefore, survey(outside), compareReads);
    if (saved.ok()) {
        FileChanges expected{{"WAVE/PRM/02/01.spd", "WAVE/DATA/02/new.wav", "SYSTEM/wavelist_name.spd",
                              "SYSTEM/wavelist_tagname.spd", "SYSTEM/wavelist_tagnum.spd"},
                             {"KIT/kit000.spd"},
                             {"WAVE/PRM/02/00.spd"}};
        if (!c.removedAudio.empty())
            expected.removed.insert(c.removedAudio);
        EXPECT_EQ(compareFiles(cardBefore, filesBelow(h.cardFolder())), expected);
    } else {
        EXPECT_TRUE(library.hasUnsavedChanges());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileCard,
    ::testing::Values(
        // Paths that name no audio file.
        HostileCase{"pathClimbsOutOfTheCard", pathOnly("../../../outside/victim.wav"), "", kNotLoaded, "", "", ""},
        HostileCase{"pathClimbsWithinTheCard", pathOnly("02/../00/snare.wav"), "", kNotLoaded, "", "", ""},
        HostileCase{"absolutePath", [](CardBuilder& card, const fs::path& outside) {
                        card.wave(2, 0, {.name = "Hostile", .path = (outside / "victim.wav").string()});
                    }, "", kNotLoaded, "", "", ""},
        // What the audio path finds.
        HostileCase{"audioIsAFolder", audioIs("folder.wav", makeFolder), "",
                    "Couldn't read \"{card}/WAVE/DATA/02/folder.wav\": Is a directory", "", "", ""},
        HostileCase{"audioIsAPipe", audioIs("pipe.wav", makePipe), "",
                    "Couldn't read \"{card}/WAVE/DATA/02/pipe.wav\": Not a regular file",
                    "Couldn't read \"WAVE/DATA/02/pipe.wav\": Not a regular file", "", ""},
        HostileCase{"audioLinksOutOfTheCard", audioIs("link.wav", linkTo("outside/victim.wav")), "",
                    kNotLoaded, "", "", ""},
        HostileCase{"audioLinksToDevZero", audioIs("zero.wav", linkTo("/dev/zero")), "", kNotLoaded, "", "", ""},
        HostileCase{"audioLinksWithinTheCard", audioIs("alias.wav", linkTo("../00/snare.wav")), "", "", "", "",
                    "WAVE/DATA/02/alias.wav"},
        HostileCase{"dataBankFolderLinksOutOfTheCard", [](CardBuilder& card, const fs::path& outside) {
                        card.wave(2, 0, {.name = "Hostile", .path = "02/victim.wav"});
                        fs::create_directory_symlink(outside, card.root() / "WAVE/DATA/02");
                    }, "Couldn't read \"WAVE/DATA/02\": " + kOutside, "", "", "", ""},
        // Card files that cannot be read.
        HostileCase{"kitIsAPipe", itemIs("KIT/kit003.spd", makePipe),
                    "Couldn't read \"KIT/kit003.spd\": Not a regular file", "", "", "", ""},
        HostileCase{"sampleIsAPipe", itemIs("WAVE/PRM/02/07.spd", makePipe),
                    "Couldn't read \"WAVE/PRM/02/07.spd\": Not a regular file", "", "", "", ""},
        HostileCase{"kitIsAFolder", itemIs("KIT/kit003.spd", makeFolder),
                    "Couldn't read \"KIT/kit003.spd\": Is a directory", "", "", "", ""},
        HostileCase{"kitLinksToDevZero", itemIs("KIT/kit003.spd", linkTo("/dev/zero")),
                    "Couldn't read \"KIT/kit003.spd\": " + kOutside, "", "", "", ""},
        HostileCase{"kitLinksOutOfTheCard", itemIs("KIT/kit003.spd", linkTo("outside/secret.spd")),
                    "Couldn't read \"KIT/kit003.spd\": " + kOutside, "", "", "", ""},
        HostileCase{"kitFolderLinksOutOfTheCard", itemIs("KIT", linkTo("outside/kits")),
                    "Couldn't read \"KIT\": " + kOutside, "", "", "", ""},
        HostileCase{"bankFolderLinksOutOfTheCard", itemIs("WAVE/PRM/05", linkTo("outside/prm")),
                    "Couldn't read \"WAVE/PRM/05\": " + kOutside, "", "", "", ""},
        // A loop of links is no link out of the card, and says so.
        HostileCase{"kitLinksInALoop", itemIs("KIT/kit004.spd", [](const fs::path& at, const fs::path&) {
                        fs::create_symlink("kit904.link", at);
                        fs::create_symlink("kit004.spd", at.parent_path() / "kit904.link");
                    }),
                    "Couldn't read \"KIT/kit004.spd\": " + kLoop, "", "", "", ""},
        HostileCase{"bankFolderLinksInALoop", itemIs("WAVE/PRM/05", [](const fs::path& at, const fs::path&) {
                        fs::create_directory_symlink("05", at);
                    }),
                    "Couldn't read \"WAVE/PRM/05\": " + kLoop, "", "", "", ""},
        HostileCase{"tagListLinksOutOfTheCard", itemIs("SYSTEM/tag_list.spd", linkTo("outside/secret.spd")),
                    "Couldn't read \"SYSTEM/tag_list.spd\": " + kOutside, "", "", "", ""},
        HostileCase{"kitTooLarge", itemIs("KIT/kit003.spd", [](const fs::path& at, const fs::path&) {
                        writeFile(at, "");
                        fs::resize_file(at, (16u << 20) + 1);
                    }),
                    "Couldn't read \"KIT/kit003.spd\": Too large for a card file", "", "", "", ""},
        HostileCase{"kitTooDeep", itemIs("KIT/kit003.spd", [](const fs::path& at, const fs::path&) {
                        writeFile(at, nestedTooDeep());
                    }),
                    parseErrorOf(nestedTooDeep()), "", "", "", ""},
        // Card files that are odd but fine.
        HostileCase{"kitLarge", itemIs("KIT/kit003.spd", [](const fs::path& at, const fs::path&) {
                        KitSpec large{.name = "Large"};
                        for (int i = 0; i < 60'000; ++i)
                            large.extra += "<Memo" + std::to_string(i) + ">" + std::string(40, 'm') + "</Memo" +
                                           std::to_string(i) + ">\n";
                        writeFile(at, kitFileText(large));
                    }),
                    "", "", "", "", "WAVE/DATA/02/loop.wav"},
        HostileCase{"invalidUtf8", plantInvalidUtf8, "",
                    "Couldn't read \"{card}/" + kRepairedAudio + "\": No such file or directory",
                    "Couldn't read \"" + kRepairedAudio + "\": No such file or directory", "", ""},
        HostileCase{"invalidUtf8InAnElementName", itemIs("KIT/kit003.spd", [](const fs::path& at, const fs::path&) {
                        writeFile(at, kInvalidElementName);
                    }),
                    parseErrorOf(kInvalidElementName), "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A card folder that is moved out of the card and replaced by a link to it after the card was
// opened: the save writes nothing through it, removes nothing and does not back it up.
struct LinkedAfterOpenCase {
    const char* label;
    const char* folder;
    std::function<void(RolandLibrary&)> edit;
    std::string saveError;
};

std::ostream& operator<<(std::ostream& out, const LinkedAfterOpenCase& c) { return out << c.label; }

class FolderLinkedAfterOpen : public ::testing::TestWithParam<LinkedAfterOpenCase> {};

TEST_P(FolderLinkedAfterOpen, TheSaveWritesAndRemovesNothingThroughIt) {
    const LinkedAfterOpenCase& c = GetParam();
    LibraryHarness h;
    RolandLibrary& library = h.openStandardCard();
    c.edit(library);
    const fs::path outside = h.temp / "outside";
    const fs::path moved = outside / fs::path(c.folder).filename();
    fs::create_directories(outside);
    fs::rename(h.cardFolder() / c.folder, moved);
    fs::create_directory_symlink(moved, h.cardFolder() / c.folder);
    writeFile(moved / ".left.spd.1.padwright-tmp", "looks like a leftover");
    const bool compareReads = readsShow(h.temp.path());
    ageAll(outside);
    const auto outsideBefore = survey(outside);
    ageAll(outside);

    auto saved = saveNow(h);
    EXPECT_EQ(saved.error(), c.saveError);
    expectUntouched(outsideBefore, survey(outside), compareReads);
    EXPECT_EQ(library.hasUnsavedChanges(), !c.saveError.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderLinkedAfterOpen,
    ::testing::Values(
        LinkedAfterOpenCase{"kitFolder", "KIT", [](RolandLibrary& l) { l.setKitLevel(0, 42); },
                            "Couldn't write \"KIT/kit000.spd\": " + kOutside},
        LinkedAfterOpenCase{"systemFolder", "SYSTEM", [](RolandLibrary& l) { l.renameTag(0, "Boom"); },
                            "Couldn't write \"SYSTEM/tag_list.spd\": " + kOutside},
        LinkedAfterOpenCase{"waveFolder", "WAVE", [](RolandLibrary& l) { l.setWaveTag(200, 1); },
                            "Couldn't write \"WAVE/PRM/02/00.spd\": " + kOutside},
        LinkedAfterOpenCase{"parameterBankFolder", "WAVE/PRM/02", [](RolandLibrary& l) { l.setWaveTag(200, 1); },
                            "Couldn't write \"WAVE/PRM/02/00.spd\": " + kOutside},
        // A deletion's failures are ignored: the save goes on and succeeds.
        LinkedAfterOpenCase{"parameterBankFolderOfADeletion", "WAVE/PRM/02",
                            [](RolandLibrary& l) { l.deleteWave(200); }, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A card folder replaced by a loop of links after the open: the save names the loop, and fails
// before it removes anything.
TEST(FolderLoopAfterOpen, TheSaveNamesTheLoopAndRemovesNothing) {
    const std::pair<const char*, std::string> cases[] = {
        {"KIT", "Couldn't write \"KIT/kit000.spd\": " + kLoop},
        {"SYSTEM", "Couldn't write \"SYSTEM/wavelist_name.spd\": " + kLoop},
        {"WAVE/PRM/00", "Couldn't write \"WAVE/PRM/00/01.spd\": " + kLoop},
    };
    for (const auto& [folder, saveError] : cases) {
        SCOPED_TRACE(folder);
        LibraryHarness h;
        RolandLibrary& library = h.openStandardCard();
        library.setKitLevel(0, 42);
        library.renameWave(1, "Looped");
        library.deleteWave(200);
        fs::remove_all(h.cardFolder() / folder);
        fs::create_directory_symlink(fs::path(folder).filename(), h.cardFolder() / folder);
        EXPECT_EQ(saveNow(h).error(), saveError);
        EXPECT_TRUE(fs::exists(h.cardFolder() / "WAVE/PRM/02/00.spd"));
        EXPECT_TRUE(library.hasUnsavedChanges());
    }
}

// Every folder of the card as a link to a place outside it, made before the open or after it.
// The open refuses such a card. On a card opened before the link appeared, the audio lookup the
// player uses, duplication and export find no audio through the link, and the save fails
// before it removes anything. Nothing outside the card is read, changed or removed.
struct FolderLinkCase {
    const char* folder;
    bool holdsAudio;       // the sample's audio lies below the folder
    std::string saveError; // of the save below
};

std::ostream& operator<<(std::ostream& out, const FolderLinkCase& c) { return out << c.folder; }

class CardFolderLinkedOut : public ::testing::TestWithParam<FolderLinkCase> {
protected:
    // Kit 0 uses sample 200, whose audio is on the card.
    static void buildCard(const fs::path& root) {
        KitSpec kit{.name = "Base"};
        kit.pads[0].wave = 200;
        CardBuilder(root).tagList().kit(0, kit).wave(2, 0, {.name = "Victim", .path = "02/victim.wav"},
                                                      "RIFF victim");
    }

    // Moves the folder out of the card and puts a link to it in its place.
    static void linkOut(const fs::path& card, const fs::path& outside, const char* folder) {
        fs::create_directories(outside);
        const fs::path moved = outside / fs::path(folder).filename();
        fs::rename(card / folder, moved);
        fs::create_directory_symlink(moved, card / folder);
    }

    // Ages the outside and surveys it, as the tests above do.
    std::map<std::string, Item> watch(const fs::path& outside) {
        ageAll(outside);
        auto items = survey(outside);
        ageAll(outside);
        return items;
    }
};

TEST_P(CardFolderLinkedOut, IsRefusedOnOpenAndNothingOutsideIsTouchedAfterIt) {
    const FolderLinkCase& c = GetParam();
    const std::string folder = c.folder;
    {
        SCOPED_TRACE("linked before the open");
        LibraryHarness h;
        buildCard(h.cardFolder());
        const fs::path outside = h.temp / "outside";
        linkOut(h.cardFolder(), outside, c.folder);
        const bool compareReads = readsShow(h.temp.path());
        const auto before = watch(outside);
        RolandLibrary& library = h.start();
        library.openFolder(h.cardFolder());
        h.platform.mainQueue.pump();
        EXPECT_EQ(library.lastError(), std::optional<std::string>("Couldn't read \"" + folder + "\": " + kOutside));
        EXPECT_FALSE(library.isLoaded());
        expectUntouched(before, survey(outside), compareReads);
    }

    SCOPED_TRACE("linked after the open");
    LibraryHarness h;
    buildCard(h.cardFolder());
    writeFile(h.temp / "new.wav", "RIFF new");
    RolandLibrary& library = h.start();
    library.setBackupBeforeSaveEnabled(true);
    library.load(h.cardFolder());
    const fs::path outside = h.temp / "outside";
    linkOut(h.cardFolder(), outside, c.folder);
    const bool compareReads = readsShow(h.temp.path());
    const auto before = watch(outside);

    const auto audio = library.audioURL(*library.wave(200));
    if (c.holdsAudio)
        EXPECT_EQ(audio, std::nullopt);
    else
        EXPECT_EQ(audio, std::optional<fs::path>(h.cardFolder() / "WAVE/DATA/02/victim.wav"));

    Captured<void> duplicated;
    library.duplicateWave(200, duplicated.callback());
    h.platform.mainQueue.pump();
    EXPECT_EQ(duplicated.error(), c.holdsAudio ? kNotLoaded : "");
    if (duplicated.ok())
        library.deleteWave(201);

    const fs::path target = h.temp / "export";
    Captured<void> exported;
    library.exportKit(0, target, exported.callback());
    h.platform.mainQueue.pump();
    EXPECT_TRUE(exported.ok()) << exported.error();
    EXPECT_EQ(fs::exists(target / "WAVE/DATA/02/victim.wav"), !c.holdsAudio);

    library.setKitLevel(0, 42);
    ASSERT_EQ((*importNow(h, h.temp / "new.wav", "New").result)->value(), 201);
    library.deleteWave(200);
    EXPECT_EQ(saveNow(h).error(), c.saveError);
    EXPECT_TRUE(library.hasUnsavedChanges());
    expectUntouched(before, survey(outside), compareReads);
    // A save that fails removed nothing on the card either.
    EXPECT_TRUE(fs::exists(h.cardFolder() / "WAVE/PRM/02/00.spd"));
    EXPECT_TRUE(fs::exists(h.cardFolder() / "WAVE/DATA/02/victim.wav"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CardFolderLinkedOut,
    ::testing::Values(
        FolderLinkCase{"KIT", false, "Couldn't write \"KIT/kit000.spd\": " + kOutside},
        FolderLinkCase{"SYSTEM", false, "Couldn't write \"SYSTEM/wavelist_name.spd\": " + kOutside},
        FolderLinkCase{"WAVE", true, "Couldn't write \"WAVE/PRM/02/01.spd\": " + kOutside},
        FolderLinkCase{"WAVE/PRM", false, "Couldn't write \"WAVE/PRM/02/01.spd\": " + kOutside},
        FolderLinkCase{"WAVE/PRM/02", false, "Couldn't write \"WAVE/PRM/02/01.spd\": " + kOutside},
        FolderLinkCase{"WAVE/DATA", true, "Couldn't write \"WAVE/DATA/02/new.wav\": " + kOutside},
        FolderLinkCase{"WAVE/DATA/02", true, "Couldn't write \"WAVE/DATA/02/new.wav\": " + kOutside}),
    [](const auto& info) {
        std::string name = info.param.folder;
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    });

} // namespace
} // namespace padwright::testing
