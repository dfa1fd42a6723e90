// The hand-made card in tests/fixtures/card: CR LF files as the device writes them, kits in slots
// 0, 1 and 4, samples in banks 0 and 2 (one with loop settings, one with a non-ASCII name) and
// four tags.

#include "save_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace padwright::testing {
namespace {

namespace fs = std::filesystem;

// A copy of the fixture card in the harness's card folder, opened.
RolandLibrary& openFixture(LibraryHarness& h) {
    fs::copy(fs::path(PADWRIGHT_FIXTURES_DIR) / "card", h.cardFolder(), fs::copy_options::recursive);
    return h.open(h.cardFolder());
}

TEST(FixtureCard, OpensWithEveryKitSampleAndTag) {
    LibraryHarness h;
    RolandLibrary& library = openFixture(h);
    EXPECT_EQ(*library.rootURL(), h.cardFolder() / "Roland" / "SPD-SX");

    ASSERT_EQ(library.kits().size(), 3u);
    EXPECT_EQ(library.kits()[0].name(), "Rock");
    EXPECT_EQ(library.kits()[0].subName(), "Live set");
    EXPECT_EQ(library.kits()[2].slot, 4);
    EXPECT_EQ(library.kits()[2].displayNumber(), "005");
    EXPECT_EQ(library.kits()[0].padCount(), 15);
    EXPECT_EQ(library.kits()[0].pads()[1].wave(), 1);
    EXPECT_EQ(library.kits()[0].pads()[0].noteNumber(), 38);

    ASSERT_EQ(library.waves().size(), 8u);
    const Wave* loop = library.findWave(200);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->name(), "Loop 120");
    EXPECT_TRUE(loop->hasMeasure());
    EXPECT_EQ(loop->end(), 88200);
    EXPECT_EQ(library.findWave(202)->name(), "Caf\xC3\xA9 Bass");
    EXPECT_EQ(library.tagList()->count(), 4);
    EXPECT_EQ(library.tagList()->name(3), "Loops");
    EXPECT_TRUE(fs::is_regular_file(*library.audioURL(*loop)));
}

TEST(FixtureCard, EveryDocumentWritesBackItsFileByteForByte) {
    LibraryHarness h;
    RolandLibrary& library = openFixture(h);
    const fs::path root = *library.rootURL();
    for (const auto& [slot, document] : library.kitDocs()) {
        const Kit* kit = library.findKit(slot);
        ASSERT_NE(kit, nullptr);
        const fs::path file = root / "KIT" / ("kit00" + std::to_string(slot) + ".spd");
        EXPECT_EQ(document.lineSeparator, "\r\n");
        EXPECT_EQ(document.serialize(), readFile(file)) << file;
    }
    for (const auto& [g, document] : library.waveDocs()) {
        const fs::path file = root / "WAVE" / "PRM" / ("0" + std::to_string(g / 100)) /
                              ("0" + std::to_string(g % 100) + ".spd");
        EXPECT_EQ(document.serialize(), readFile(file)) << file;
    }
    EXPECT_EQ(library.tagListDoc()->serialize(), readFile(root / "SYSTEM" / "tag_list.spd"));
}

TEST(FixtureCard, SavingOneEditRewritesThatKitAndTheWavelistsOnly) {
    LibraryHarness h;
    RolandLibrary& library = openFixture(h);
    library.setBackupBeforeSaveEnabled(false);
    const fs::path root = *library.rootURL();
    const auto before = filesBelow(root);

    library.setPadLevel(1, 0, 42.9);
    library.undoManager().endGroup();
    Captured<void> saved;
    library.save(saved.callback());
    h.platform.mainQueue.pump();
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_FALSE(library.hasUnsavedChanges());

    const auto after = filesBelow(root);
    std::map<std::string, std::string> changed;
    for (const auto& [path, bytes] : after) {
        auto old = before.find(path);
        if (old == before.end() || old->second != bytes)
            changed.emplace(path, bytes);
    }
    EXPECT_EQ(after.size(), before.size() + 3); // the three wavelists are new on this card
    ASSERT_EQ(changed.size(), 4u);
    ASSERT_TRUE(changed.contains("KIT/kit001.spd"));
    for (const char* list : {"SYSTEM/wavelist_name.spd", "SYSTEM/wavelist_tagnum.spd", "SYSTEM/wavelist_tagname.spd"})
        EXPECT_TRUE(changed.contains(list)) << list;

    // The kit keeps its CR LF layout; only the first pad's level differs.
    std::string expected = before.at("KIT/kit001.spd");
    const std::string old = "\t\t<WvLevel>100</WvLevel>\r\n";
    expected.replace(expected.find(old), old.size(), "\t\t<WvLevel>42</WvLevel>\r\n");
    EXPECT_EQ(changed.at("KIT/kit001.spd"), expected);

    // Name order lower-cases and sorts by scalar values: Brush, Café Bass, Clap, Crash, HiHat,
    // Kick, Loop 120, Snare.
    EXPECT_EQ(changed.at("SYSTEM/wavelist_name.spd"),
              "<WvListSortbyName>\n\t<Wv>4</Wv>\n\t<Wv>202</Wv>\n\t<Wv>201</Wv>\n\t<Wv>3</Wv>\n\t<Wv>2</Wv>\n"
              "\t<Wv>0</Wv>\n\t<Wv>200</Wv>\n\t<Wv>1</Wv>\n</WvListSortbyName>\n");
}

} // namespace
} // namespace padwright::testing
