/*
 * Builds waves and tag lists from short pieces of element text and checks what their accessors
 * derive, default or store. Text cases pass through waveFrom or tagListFrom, which parse it and
 * keep only the root element, so a test states stored content rather than a series of edits. The
 * tests that rename tags start from threeTags and compare the edited list with its earlier state,
 * tag by tag or as text through written. That way they check the intended change and also that the
 * rest of the list stays as it was.
 */
#include "format/wave.h"

#include "format/spd_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace padwright {
namespace {

// Bank and file number are passed in because the element text does not carry them.
Wave waveFrom(std::int64_t bank, std::int64_t fileNumber, std::string_view text) {
    return Wave{bank, fileNumber, SpdDocument::parse(text).root};
}

// The container starts empty and gets only name elements, so there is no Path element and path()
// has to derive its result.
Wave namedWave(std::int64_t bank, std::string_view name) {
    Wave wave{bank, 0, SpdNode::container("WvPrm")};
    wave.setName(name);
    return wave;
}

TagList tagListFrom(std::string_view text) { return TagList{SpdDocument::parse(text).root}; }

// The line separator and trailing bytes are fixed here, so two written lists can differ only
// through their nodes.
std::string written(const TagList& list) { return SpdDocument{list.node, "\n", ""}.serialize(); }

// Three tags named A, B and C, each with twelve name elements.
TagList threeTags() {
    std::string text = "<TagList>";
    for (char letter : {'A', 'B', 'C'}) {
        // These line ends and TABs are layout that the reader keeps, which
        // SetNameKeepsTheFileLayout depends on.
        text += "\n\t<TagPrm>";
        for (int i = 0; i < 12; ++i) {
            // Only Nm0 carries the letter, as its decimal code: 65, 66 or 67. The other eleven
            // hold 0, which adds nothing to the name, so the first tag reads as "A".
            const int code = i == 0 ? letter : 0;
            text += "\n\t\t<Nm" + std::to_string(i) + ">" + std::to_string(code) + "</Nm" + std::to_string(i) + ">";
        }
        text += "\n\t</TagPrm>";
    }
    return tagListFrom(text + "\n</TagList>");
}

TEST(WaveTest, GlobalIndexIsBankTimesHundredPlusFileNumber) {
    // Bank 12 and file number 5 give 12 * 100 + 5 = 1205.
    const struct {
        std::int64_t bank, fileNumber, expected;
    } cases[] = {{3, 7, 307}, {0, 0, 0}, {1, 0, 100}, {99, 99, 9999}, {12, 5, 1205}};
    for (const auto& c : cases) {
        const Wave wave{c.bank, c.fileNumber, SpdNode::container("WvPrm")};
        EXPECT_EQ(wave.globalIndex(), c.expected);
        EXPECT_EQ(wave.id(), c.expected);
    }
}

// The bank is padded to at least two digits: 1 becomes "01", while 100 keeps its three. The name
// goes in unchanged, so an empty one leaves just the extension.
TEST(WaveTest, PathWithoutPathElementIsDerivedFromBankAndName) {
    EXPECT_EQ(namedWave(12, "Snare").path(), "12/Snare.wav");
    EXPECT_EQ(namedWave(12, "").path(), "12/.wav");
    EXPECT_EQ(namedWave(1, "KICK 1").path(), "01/KICK 1.wav");
    EXPECT_EQ(namedWave(0, "a ").path(), "00/a .wav") << "the name is not trimmed";
    EXPECT_EQ(namedWave(100, "x").path(), "100/x.wav");
}

// A Path element that is present wins even when it is empty or holds only child elements: the
// result is then "", not the derived path. Nor is the text filtered, so values that isUsablePath
// rejects come back unchanged.
TEST(WaveTest, StoredPathIsReturnedAsStored) {
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"<WvPrm><Nm0>75</Nm0><Path>02/loop one.aif</Path></WvPrm>", "02/loop one.aif"},
        {"<WvPrm><Path>../../secret.wav</Path></WvPrm>", "../../secret.wav"},
        {"<WvPrm><Path>/etc/passwd</Path></WvPrm>", "/etc/passwd"},
        {"<WvPrm><Path></Path></WvPrm>", ""},
        {"<WvPrm><Path/></WvPrm>", ""},
        {"<WvPrm><Path><Sub>x</Sub></Path></WvPrm>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waveFrom(2, 3, c.file).path(), c.expected) << c.file;
}

TEST(WaveTest, UsablePaths) {
    // A path is refused when it is empty, starts with "/", has ".." as a whole component or holds
    // a NUL. Hence "..a/b.wav" passes, since its first component merely begins with two dots. The
    // explicit length 9 in the last case keeps the bytes after the NUL; without it the string
    // would end at "..", which is already a case of its own.
    const struct {
        std::string path;
        bool usable;
    } cases[] = {
        {"01/KICK 1.wav", true},
        {"a.wav", true},
        {"./a.wav", true},
        {"..a/b.wav", true},
        {"a/b..c.wav", true},
        {"a//b.wav", true},
        {"", false},
        {"/a.wav", false},
        {"..", false},
        {"../a.wav", false},
        {"a/../b.wav", false},
        {"a/..", false},
        {"a/../../..", false},
        {std::string("..\0/a.wav", 9), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUsablePath(c.path), c.usable) << '"' << c.path << '"';
}

TEST(WaveTest, HasMeasureWhenTheElementIsPresentWhateverItHolds) {
    EXPECT_TRUE(waveFrom(1, 0, "<WvPrm><Measure/></WvPrm>").hasMeasure());
    EXPECT_TRUE(waveFrom(1, 0, "<WvPrm><Measure>anything</Measure></WvPrm>").hasMeasure());
    EXPECT_TRUE(waveFrom(1, 0, "<WvPrm><Measure></Measure></WvPrm>").hasMeasure());
    EXPECT_FALSE(waveFrom(1, 0, "<WvPrm><Tempo>1200</Tempo></WvPrm>").hasMeasure());
    EXPECT_FALSE(waveFrom(1, 0, "<WvPrm><Sub><Measure/></Sub></WvPrm>").hasMeasure()) << "direct children only";
}

TEST(WaveTest, ValuesReadWithTheirDefaults) {
    const Wave empty = waveFrom(1, 0, "<WvPrm/>");
    EXPECT_EQ(empty.tag(), 0);
    EXPECT_EQ(empty.tempo(), 1200);
    EXPECT_EQ(empty.beat(), 4);
    EXPECT_EQ(empty.start(), 0);
    EXPECT_EQ(empty.end(), 0);
    EXPECT_EQ(empty.name(), "");

    // Text that is not a number gives the same default as a missing element.
    EXPECT_EQ(waveFrom(1, 0, "<WvPrm><Tag>abc</Tag></WvPrm>").tag(), 0);
    const Wave stored = waveFrom(1, 0,
                                 "<WvPrm><Tag>3</Tag><Tempo>900</Tempo><Beat>8</Beat>"
                                 "<Start>44</Start><End>88200</End></WvPrm>");
    EXPECT_EQ(stored.tag(), 3);
    EXPECT_EQ(stored.tempo(), 900);
    EXPECT_EQ(stored.beat(), 8);
    EXPECT_EQ(stored.start(), 44);
    EXPECT_EQ(stored.end(), 88200);
}

TEST(WaveTest, NameKeepsTwelveScalars) {
    // The name has 13 characters, so the final "r" is dropped. The container was empty before, so
    // setName itself created all twelve elements.
    Wave wave = namedWave(1, "Thirteen char");
    EXPECT_EQ(wave.name(), "Thirteen cha");
    EXPECT_EQ(wave.node.nodes().size(), 12u);
}

TEST(TagListTest, TagsAreTheTagPrmChildrenInOrder) {
    // The index counts TagPrm children only: B is the third child but has index 1, because Other
    // is passed over.
    const TagList list = tagListFrom("<TagList><TagPrm><Nm0>65</Nm0></TagPrm><Other/>"
                                     "<TagPrm><Nm0>66</Nm0></TagPrm></TagList>");
    const std::vector<Tag> tags = list.tags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(tags[0].index, 0);
    EXPECT_EQ(tags[0].name(), "A");
    EXPECT_EQ(tags[1].index, 1);
    EXPECT_EQ(tags[1].name(), "B");
    EXPECT_TRUE(tagListFrom("<TagList/>").tags().empty());
    EXPECT_EQ(tagListFrom("<TagList/>").count(), 0);
}

TEST(TagListTest, NameOutOfRangeIsEmpty) {
    const TagList list = threeTags();
    EXPECT_EQ(list.name(0), "A");
    EXPECT_EQ(list.name(2), "C");
    // Three tags make 0 to 2 the valid range; -1 and 3 lie just outside either end.
    EXPECT_EQ(list.name(-1), "");
    EXPECT_EQ(list.name(3), "");
}

TEST(TagListTest, SetNameOutOfRangeChangesNothing) {
    for (std::int64_t n : {std::int64_t{-1}, std::int64_t{3}}) {
        TagList list = threeTags();
        const TagList before = list;
        list.setName("New", n);
        EXPECT_EQ(list, before) << n;
    }
}

TEST(TagListTest, SetNameStoresTwelveScalarsInThatTagOnly) {
    TagList list = threeTags();
    const std::vector<Tag> before = list.tags();
    list.setName("Percussion 123", 1);
    // The edit does not raise the flag, so isDirty cannot be used to find out whether setName ran.
    EXPECT_FALSE(list.isDirty);
    EXPECT_EQ(list.name(1), "Percussion 1");
    const std::vector<Tag> after = list.tags();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[1].node.nodes().size(), 12u) << "existing elements are rewritten in place";
    // The twelfth kept character of "Percussion 123" is "1", whose code is 49.
    EXPECT_EQ(after[1].node.child("Nm11")->text(), "49");

    // A shorter name must zero the elements left over from the longer one; otherwise this would
    // read "Fxrcussion 1".
    list.setName("Fx", 1);
    EXPECT_EQ(list.name(1), "Fx");
    EXPECT_EQ(list.tags()[1].node.child("Nm2")->text(), "0");
    EXPECT_EQ(list.tags()[1].node.child("Nm11")->text(), "0");
}

TEST(TagListTest, SetNameKeepsTheFileLayout) {
    TagList list = threeTags();
    list.setName("Z", 2);
    // C is 67 and Z is 90. One replacement in the text is enough because 67 occurs in a single Nm0
    // and the other eleven elements of that tag already hold 0.
    std::string expected = written(threeTags());
    const std::string oldTag = "<Nm0>67</Nm0>";
    expected.replace(expected.find(oldTag), oldTag.size(), "<Nm0>90</Nm0>");
    EXPECT_EQ(written(list), expected);
}

TEST(TagListTest, ReplaceTagsSkipsIndexesWithoutATag) {
    TagList list = threeTags();
    std::vector<Tag> tags = list.tags();
    // The tags are copies, so this edit reaches the list only through replaceTags.
    tags[0].node.encodeName("Q", "Nm", 12);
    Tag stray{7, tags[0].node};
    // Tags are matched by their index, not by their place in the vector. Index 7 matches nothing:
    // it is neither appended nor does it stop the next tag from being applied.
    list.replaceTags({stray, tags[0]});
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.name(0), "Q");
    EXPECT_EQ(list.name(1), "B");
    EXPECT_FALSE(list.isDirty);
}

} // namespace
} // namespace padwright
