#include "library/wave_list_filter.h"

#include "format/spd_node.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace padwright {
namespace {

// A sample of bank 0 with the name and, when given, a Tag element holding the text.
Wave sample(std::int64_t fileNumber, std::string_view name, std::optional<std::string> tag = "0") {
    Wave wave{0, fileNumber, SpdNode::container("WvPrm"), false, false};
    wave.setName(name);
    if (tag)
        wave.node.setChildText("Tag", *tag);
    return wave;
}

std::vector<std::string> namesOf(const std::vector<Wave>& waves) {
    std::vector<std::string> names;
    for (const Wave& wave : waves)
        names.push_back(wave.name());
    return names;
}

std::vector<std::int64_t> numbersOf(const std::vector<Wave>& waves) {
    std::vector<std::int64_t> numbers;
    for (const Wave& wave : waves)
        numbers.push_back(wave.fileNumber);
    return numbers;
}

std::vector<Wave> samplesNamed(const std::vector<std::string>& names) {
    std::vector<Wave> waves;
    for (std::size_t i = 0; i < names.size(); ++i)
        waves.push_back(sample(static_cast<std::int64_t>(i), names[i]));
    return waves;
}

TEST(FilteredWavesTest, SearchIgnoresCaseAndIsUsedAsTyped) {
    const std::vector<Wave> waves = samplesNamed({"KICK 1", "Snare", "Big Kick", "Kick", "Kick 2", "Hi Hat"});
    struct Case {
        std::string search;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"kick", {"Big Kick", "Kick", "KICK 1", "Kick 2"}},
        // The trailing space is part of the search: "Kick" alone has none after the word.
        {"kick ", {"KICK 1", "Kick 2"}},
        {" ", {"Big Kick", "Hi Hat", "KICK 1", "Kick 2"}},
        {"SNARE", {"Snare"}},
        {"x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesOf(filteredWaves(waves, c.search, std::nullopt)), c.shown) << '"' << c.search << '"';
}

TEST(FilteredWavesTest, SortsByLowerCaseCodePointsAndKeepsTheGivenOrderOfEqualNames) {
    EXPECT_EQ(namesOf(filteredWaves(samplesNamed({"cherry", "Banana", "apple"}), "", std::nullopt)),
              (std::vector<std::string>{"apple", "Banana", "cherry"}));
    // Code-point order, not a dictionary's: "z" comes before "ä"; "10" before "2".
    EXPECT_EQ(namesOf(filteredWaves(samplesNamed({"Ärger", "Zoë", "2", "10"}), "", std::nullopt)),
              (std::vector<std::string>{"10", "2", "Zoë", "Ärger"}));

    // Equal lower-cased names, also when one is composed and the other decomposed, keep the
    // order they come in, whatever their numbers.
    const std::vector<Wave> snares = {sample(7, "Snare"), sample(3, "Clap"), sample(2, "SNARE"),
                                      sample(5, "Caf\u00e9"), sample(1, "Cafe\u0301")};
    EXPECT_EQ(numbersOf(filteredWaves(snares, "", std::nullopt)), (std::vector<std::int64_t>{5, 1, 3, 7, 2}));
}

TEST(FilteredWavesTest, SearchTreatsCanonicallyEquivalentNamesAlikeAndRespectsAccents) {
    const std::vector<Wave> waves = {sample(0, "Caf\u00e9"), sample(1, "Cafe\u0301 2"), sample(2, "Cafe"),
                                     sample(3, "\u00c4RGER"), sample(4, "q\u0301 x")};
    struct Case {
        std::string search;
        std::vector<std::int64_t> shown;
    };
    const Case cases[] = {
        {"CAF\u00c9", {0, 1}},      // composed search, composed and decomposed names
        {"cafe\u0301", {0, 1}},     // decomposed search
        {"cafe", {2}},              // an accented letter is not its plain letter
        {"\u00e4rger", {3}},        // case-insensitive beyond ASCII
        {"q", {}},                  // the q carries an accent that does not compose
        {"q\u0301", {4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbersOf(filteredWaves(waves, c.search, std::nullopt)), c.shown) << '"' << c.search << '"';
}

TEST(FilteredWavesTest, TagFilterCountsAMissingTagAsZero) {
    const std::vector<Wave> waves = {sample(0, "a", "0"), sample(1, "b", std::nullopt), sample(2, "c", "3"),
                                     sample(3, "d", "x"), sample(4, "e", "7"), sample(5, "f", "3")};
    EXPECT_EQ(numbersOf(filteredWaves(waves, "", 0)), (std::vector<std::int64_t>{0, 1, 3}));
    EXPECT_EQ(numbersOf(filteredWaves(waves, "", 3)), (std::vector<std::int64_t>{2, 5}));
    // A tag that no tag list names is still shown with every tag, and can be filtered for.
    EXPECT_EQ(numbersOf(filteredWaves(waves, "", std::nullopt)), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(numbersOf(filteredWaves(waves, "", 7)), (std::vector<std::int64_t>{4}));
    // Both filters at once.
    EXPECT_EQ(numbersOf(filteredWaves(waves, "F", 3)), (std::vector<std::int64_t>{5}));
}

TEST(FilteredWavesTest, ShownSamplesAreTheGivenValues) {
    std::vector<Wave> waves = samplesNamed({"Loop"});
    waves[0].isDirty = true;
    waves[0].node.setChildText("Tempo", "900");
    const std::vector<Wave> shown = filteredWaves(waves, "loop", std::nullopt);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], waves[0]);
}

} // namespace
} // namespace padwright

namespace padwright {
namespace {

// A list long enough to be sorted in parts on several threads still keeps equal names in list order.
TEST(FilteredWavesTest, ALongListSortsEqualNamesInListOrder) {
    const char* names[] = {"b", "A", "a", "c", "B"};
    std::vector<Wave> waves;
    std::vector<std::pair<std::string, std::int64_t>> expected;
    for (std::int64_t i = 0; i < 7000; ++i) {
        const std::string name = names[(i * 7) % 5];
        waves.push_back(sample(i, name));
        expected.emplace_back(std::string(1, static_cast<char>(std::tolower(name[0]))), i);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::int64_t> order;
    for (const auto& entry : expected)
        order.push_back(entry.second);
    EXPECT_EQ(numbersOf(filteredWaves(waves, "", std::nullopt)), order);
}

// Narrowing a shown list, on one thread or on several, keeps what the filter would show, with
// each sample's key beside it; names that are not ASCII are folded as the filter folds them.
TEST(NarrowedWavesTest, NarrowingTheShownListGivesWhatTheFilterGives) {
    for (std::size_t count : {std::size_t{12}, std::size_t{5000}}) {
        std::vector<Wave> waves;
        for (std::size_t i = 0; i < count; ++i) {
            const char* stem = i % 5 == 0 ? "Stra\u00dfe " : i % 3 == 0 ? "Kick " : "snare ";
            waves.push_back(sample(static_cast<std::int64_t>(i), stem + std::to_string(i)));
        }
        const KeyedWaves shown = keyedFilteredWaves(waves, "", std::nullopt);
        EXPECT_EQ(numbersOf(shown.waves), numbersOf(filteredWaves(waves, "", std::nullopt)));
        const auto narrowed = [&shown](std::string_view search) {
            KeyedWaves list = shown;
            narrowWaves(list, search);
            return list;
        };
        for (const char* search : {"kick 1", "SNARE 2", "zz", "STRASSE 1", ""}) {
            const KeyedWaves list = narrowed(search);
            EXPECT_EQ(numbersOf(list.waves), numbersOf(filteredWaves(waves, search, std::nullopt)))
                << count << " samples, " << search;
            ASSERT_EQ(list.keys.size(), list.waves.size());
            for (std::size_t i = 0; i < list.waves.size(); ++i)
                EXPECT_EQ(list.keys[i], waveKey(list.waves[i], list.turkic)) << search << ", row " << i;
        }
        EXPECT_FALSE(narrowed("STRASSE").waves.empty());
    }
}

// A list keyed under one locale's rules and narrowed under a Turkic one is folded again: dotless
// and dotted i are told apart as the filter tells them apart there.
TEST(NarrowedWavesTest, KeysFoldedByOtherRulesAreFoldedAgain) {
    const std::vector<Wave> waves{sample(0, "Iris"), sample(1, "\u0131ris"), sample(2, "\u0130ris"),
                                  sample(3, "iris")};
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en"), status);
    KeyedWaves keyed = keyedFilteredWaves(waves, "", std::nullopt);
    icu::Locale::setDefault(icu::Locale("tr"), status);
    narrowWaves(keyed, "\u0131");
    const std::vector<Wave> filtered = filteredWaves(waves, "\u0131", std::nullopt);
    icu::Locale::setDefault(before, status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(numbersOf(keyed.waves), numbersOf(filtered));
    EXPECT_EQ(numbersOf(keyed.waves), (std::vector<std::int64_t>{0, 1}));
    EXPECT_TRUE(keyed.turkic);
}

} // namespace
} // namespace padwright
