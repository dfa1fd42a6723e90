/*
 * Checks the lists that order samples by name, by name within each tag and by index within each
 * tag. Samples go through a builder, and indexes or groups reduces the resulting document to plain
 * numbers, so a failure shows the order and not the markup. A few tests pin the exact text, and
 * the rest can then look at order and grouping alone. The last two tests send the same samples
 * through WavelistEntry and makeWavelists and require equal documents, so a change to ordering or
 * grouping on one route has to be matched on the others.
 */
#include "format/wavelist.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace padwright {
namespace {

// A sample with a name and, when given, the text of its Tag element.
Wave sample(std::int64_t globalIndex, std::string_view name, std::optional<std::string_view> tag = std::nullopt) {
    // Splits the index the way globalIndex() joins it: 307 becomes bank 3 and file number 7.
    Wave wave{globalIndex / 100, globalIndex % 100, SpdNode::container("WvPrm")};
    wave.setName(name);
    // Without a tag no element is made at all, which is a different input from a Tag element with
    // empty text.
    if (tag)
        wave.node.setChildText("Tag", *tag);
    return wave;
}

// The globalIndex values of a built list, in file order.
std::vector<std::int64_t> indexes(const SpdNode& list) {
    std::vector<std::int64_t> result;
    for (const SpdNode& wv : list.nodes()) {
        EXPECT_EQ(wv.name(), "Wv");
        // Unreadable text becomes -999, which no sample here uses, so it shows up as a wrong entry
        // instead of shortening the list.
        result.push_back(SpdNode::parseInteger(wv.text()).value_or(-999));
    }
    return result;
}

std::vector<std::int64_t> nameOrder(const std::vector<Wave>& waves) {
    return indexes(makeWavelistByName(waves).root);
}

// One vector of indexes per WvList.
std::vector<std::vector<std::int64_t>> groups(const SpdDocument& doc) {
    // An empty WvList still adds an empty inner vector, so comparing the result also checks the
    // number of groups and their positions.
    std::vector<std::vector<std::int64_t>> result;
    for (const SpdNode& list : doc.root.nodes()) {
        EXPECT_EQ(list.name(), "WvList");
        EXPECT_TRUE(list.isContainer());
        result.push_back(indexes(list));
    }
    return result;
}

using Groups = std::vector<std::vector<std::int64_t>>;

TEST(WavelistTest, NameListText) {
    // The samples are given in the reverse of the expected order, so the text shows that sorting
    // took place.
    const std::vector<Wave> waves = {sample(307, "b"), sample(200, "a")};
    const SpdDocument doc = makeWavelistByName(waves);
    EXPECT_EQ(doc.lineSeparator, "\n");
    EXPECT_EQ(doc.trailingBytes, "\n");
    EXPECT_EQ(doc.serialize(), "<WvListSortbyName>\n\t<Wv>200</Wv>\n\t<Wv>307</Wv>\n</WvListSortbyName>\n");
}

TEST(WavelistTest, TagGroupedTextWithAnEmptyGroup) {
    const std::vector<Wave> waves = {sample(200, "a", "0")};
    // The number of groups comes from the tag count, not from the samples: tag 1 has none and
    // still gets an open and a close tag on separate lines. Both builders share this body because
    // a single sample leaves no order to differ in; only the root name changes.
    const std::string expectedBody = ">\n\t<WvList>\n\t\t<Wv>200</Wv>\n\t</WvList>\n\t<WvList>\n\t</WvList>\n</";
    EXPECT_EQ(makeWavelistByTagName(waves, 2).serialize(),
              "<WvListSortbyName_Tag" + expectedBody + "WvListSortbyName_Tag>\n");
    EXPECT_EQ(makeWavelistByTagNumber(waves, 2).serialize(),
              "<WvListSortbyNum_Tag" + expectedBody + "WvListSortbyNum_Tag>\n");
}

TEST(WavelistTest, EmptyListsText) {
    const std::vector<Wave> none;
    const std::vector<Wave> some = {sample(100, "x")};
    EXPECT_EQ(makeWavelistByName(none).serialize(), "<WvListSortbyName>\n</WvListSortbyName>\n");
    // With a tag count of 0 there is no group to hold the sample, so just the root is written. A
    // negative count below acts the same way.
    EXPECT_EQ(makeWavelistByTagName(some, 0).serialize(), "<WvListSortbyName_Tag>\n</WvListSortbyName_Tag>\n");
    EXPECT_EQ(makeWavelistByTagNumber(none, 0).serialize(), "<WvListSortbyNum_Tag>\n</WvListSortbyNum_Tag>\n");
    EXPECT_EQ(makeWavelistByTagNumber(some, -3).serialize(), "<WvListSortbyNum_Tag>\n</WvListSortbyNum_Tag>\n");
}

TEST(WavelistTest, EqualNamesAfterLowerCasingAreOrderedByIndex) {
    // Both kicks have the key "kick", so the index decides and 201 precedes 205 although it was
    // given later.
    EXPECT_EQ(nameOrder({sample(300, "snare"), sample(205, "Kick"), sample(201, "kick")}),
              (std::vector<std::int64_t>{201, 205, 300}));
    EXPECT_EQ(nameOrder({sample(201, "KICK"), sample(205, "kick")}), (std::vector<std::int64_t>{201, 205}));
}

TEST(WavelistTest, NameOrderIsByScalarValues) {
    EXPECT_EQ(nameOrder({sample(101, "Snare"), sample(102, ""), sample(103, "a")}),
              (std::vector<std::int64_t>{102, 103, 101}))
        << "an empty name comes first";
    // Digits are compared as characters, not as a number: "1" is 49 and "2" is 50, so "10" comes
    // first. The next two lines show that a leading space counts and that a prefix precedes the
    // longer name.
    EXPECT_EQ(nameOrder({sample(101, "2"), sample(102, "10")}), (std::vector<std::int64_t>{102, 101}));
    EXPECT_EQ(nameOrder({sample(101, "a"), sample(102, " a")}), (std::vector<std::int64_t>{102, 101}));
    EXPECT_EQ(nameOrder({sample(101, "ab"), sample(102, "a")}), (std::vector<std::int64_t>{102, 101}));
    EXPECT_EQ(nameOrder({sample(101, "_"), sample(102, "Z")}), (std::vector<std::int64_t>{101, 102}))
        << "Z is compared as z, which follows _";
}

TEST(WavelistTest, CanonicallyEquivalentNamesAreEqual) {
    const std::string composed = "\xC3\xA9";    // é as one scalar
    const std::string decomposed = "e\xCC\x81"; // e + combining acute
    // Both é forms tie and fall back to the index; both sort after f by scalar value.
    EXPECT_EQ(nameOrder({sample(109, decomposed), sample(104, composed), sample(101, "f"), sample(107, "e")}),
              (std::vector<std::int64_t>{107, 101, 104, 109}));
    // The indexes are swapped against the case above, so neither form can be winning by its
    // spelling alone.
    EXPECT_EQ(nameOrder({sample(104, decomposed), sample(109, composed)}), (std::vector<std::int64_t>{104, 109}));
    // The capital forms lower-case to the same key.
    EXPECT_EQ(nameOrder({sample(109, "\xC3\x89"), sample(104, "E\xCC\x81")}), (std::vector<std::int64_t>{104, 109}));
}

TEST(WavelistTest, LowerCasingIsTheFullDefaultMapping) {
    // İ (U+0130) lower-cases to i + combining dot above, which sorts after a plain i.
    EXPECT_EQ(nameOrder({sample(101, "\xC4\xB0"), sample(102, "i"), sample(103, "j")}),
              (std::vector<std::int64_t>{102, 101, 103}));
    // ẞ (U+1E9E) lower-cases to ß, not to "ss": it ties with ß and follows "st".
    EXPECT_EQ(nameOrder({sample(101, "\xE1\xBA\x9E"), sample(102, "\xC3\x9F"), sample(103, "st")}),
              (std::vector<std::int64_t>{103, 101, 102}));
}

TEST(WavelistTest, WaveNameOrderComparesKeysThenIndexes) {
    const Wave kickHigh = sample(205, "Kick");
    const Wave kickLow = sample(201, "kick");
    const Wave snare = sample(100, "snare");
    EXPECT_TRUE(waveNameOrder(kickLow, kickHigh));
    EXPECT_FALSE(waveNameOrder(kickHigh, kickLow));
    // The name decides before the index does: 205 precedes 100 here.
    EXPECT_TRUE(waveNameOrder(kickHigh, snare));
    EXPECT_FALSE(waveNameOrder(snare, kickLow));
    // A sample never precedes itself, which standard sorting requires of its comparison.
    EXPECT_FALSE(waveNameOrder(snare, snare));
}

TEST(WavelistTest, AllSamplesInTheFirstTagLeaveTheOtherGroupsEmpty) {
    // Names and indexes run in opposite directions, so the two builders must give different orders
    // for the same group.
    const std::vector<Wave> waves = {sample(101, "b", "0"), sample(102, "a", "0")};
    EXPECT_EQ(groups(makeWavelistByTagName(waves, 4)), (Groups{{102, 101}, {}, {}, {}}));
    EXPECT_EQ(groups(makeWavelistByTagNumber(waves, 4)), (Groups{{101, 102}, {}, {}, {}}));
}

TEST(WavelistTest, TagOutsideTheTagCountIsOnlyInTheNameList) {
    // Four tags make 0 to 3 valid. The values 7, -1 and 4 are not moved to the nearest group;
    // their samples are left out of the grouped lists, while the name list pays no attention to
    // tags.
    const std::vector<Wave> waves = {sample(101, "a", "7"), sample(102, "b", "-1"), sample(103, "c", "3"),
                                     sample(104, "d", "4")};
    EXPECT_EQ(nameOrder(waves), (std::vector<std::int64_t>{101, 102, 103, 104}));
    EXPECT_EQ(groups(makeWavelistByTagName(waves, 4)), (Groups{{}, {}, {}, {103}}));
    EXPECT_EQ(groups(makeWavelistByTagNumber(waves, 4)), (Groups{{}, {}, {}, {103}}));
}

TEST(WavelistTest, UnreadableTagCountsAsTheFirstTag) {
    // Unreadable, missing and empty tags go to group 0, unlike a readable number out of range,
    // which goes to no group. A leading plus is readable, so "+1" joins group 1.
    std::vector<Wave> waves = {sample(101, "a", "x"), sample(102, "b"), sample(103, "c", ""), sample(104, "d", "1"),
                               sample(105, "e", "+1")};
    Wave nested = sample(106, "f");
    // The Tag is added by hand because it must hold a child element instead of text. The 1 inside
    // X must not be taken for the tag, so the sample stays in group 0.
    nested.node.editNodes().push_back(SpdNode::container("Tag", {SpdNode::leaf("X", "1")}));
    waves.push_back(nested);
    EXPECT_EQ(groups(makeWavelistByTagNumber(waves, 2)), (Groups{{101, 102, 103, 106}, {104, 105}}));
}

TEST(WavelistTest, TagNumberGroupsFollowTheIndexTagNameGroupsTheName) {
    // In group 1 the name order 305, 200, 102 is the exact reverse of the index order, so sorting
    // by the wrong key cannot pass.
    const std::vector<Wave> waves = {sample(305, "alpha", "1"), sample(102, "zulu", "1"), sample(200, "mike", "1"),
                                     sample(101, "Bravo", "0")};
    EXPECT_EQ(groups(makeWavelistByTagNumber(waves, 2)), (Groups{{101}, {102, 200, 305}}));
    EXPECT_EQ(groups(makeWavelistByTagName(waves, 2)), (Groups{{101}, {305, 200, 102}}));
}

TEST(WavelistTest, EntriesBuildTheSameDocumentsAsSamples) {
    const std::vector<Wave> waves = {sample(305, "alpha", "1"), sample(102, "Zulu"), sample(200, "", "2"),
                                     sample(201, "ZULU", "1")};
    std::vector<WavelistEntry> entries;
    for (const Wave& wave : waves)
        entries.push_back(WavelistEntry::of(wave));
    EXPECT_EQ(entries[0].globalIndex, 305);
    EXPECT_EQ(entries[0].name, "alpha");
    EXPECT_EQ(entries[0].tag, 1);
    // The missing Tag element has already become 0 in the entry, so the builders need not know
    // about the default.
    EXPECT_EQ(entries[1].tag, 0);

    // The span only refers to the vector, so entries must neither grow nor go away while view is
    // in use.
    const std::span<const WavelistEntry> view(entries);
    EXPECT_EQ(makeWavelistByName(view), makeWavelistByName(waves));
    EXPECT_EQ(makeWavelistByTagName(view, 3), makeWavelistByTagName(waves, 3));
    EXPECT_EQ(makeWavelistByTagNumber(view, 3), makeWavelistByTagNumber(waves, 3));
    // The comparisons above would also hold if both routes were wrong in the same way; this line
    // pins the actual groups.
    EXPECT_EQ(groups(makeWavelistByTagName(view, 3)), (Groups{{102}, {305, 201}, {200}}));
}

TEST(WavelistTest, AllThreeAtOnceEqualTheSeparateBuilders) {
    const std::vector<std::vector<Wave>> cases = {
        {},
        {sample(305, "alpha", "1"), sample(102, "Zulu"), sample(200, "", "2"), sample(201, "ZULU", "1")},
        // Canonically equal names, a tag beyond the count, a negative and a non-numeric tag.
        {sample(7, "Caf\u00e9", "2"), sample(3, "Cafe\u0301", "2"), sample(9, "cafe", "9"),
         sample(4, "b", "-1"), sample(5, "B", "x"), sample(6, "\u00c4", "0"), sample(8, "a", "2")},
    };
    for (const std::vector<Wave>& waves : cases) {
        std::vector<WavelistEntry> entries;
        for (const Wave& wave : waves)
            entries.push_back(WavelistEntry::of(wave));
        // A count of 0 gives no groups, 1 keeps only tag 0, and 3 also takes in tag 2. For the
        // last case the name-ordered group 2 is then 8, 3, 7: "a" first, then the two equal
        // spellings of the accented name by index.
        for (std::int64_t tags : {0, 1, 3}) {
            const Wavelists all = makeWavelists(entries, tags);
            EXPECT_EQ(all.byName, makeWavelistByName(waves));
            EXPECT_EQ(all.byTagNumber, makeWavelistByTagNumber(waves, tags));
            EXPECT_EQ(all.byTagName, makeWavelistByTagName(waves, tags));
        }
    }
}

} // namespace
} // namespace padwright
