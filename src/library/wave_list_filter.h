#pragma once

#include "format/wave.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace padwright {

// The sample browser's shown list: the samples of the selected tag (none = every tag; a sample
// without a Tag element counts as tag 0) whose name contains the search text (empty = every
// name), sorted by their lower-cased names in code-point order, canonically equivalent names
// equal. Samples with equal names keep the order they are given in.
std::vector<Wave> filteredWaves(std::span<const Wave> waves, std::string_view searchText,
                                std::optional<std::int64_t> selectedTag);

// What the shown list keeps of a sample: its name as decoded, its sort key, and its name as the
// search folds it where that differs from the sort key (it is the same for an ASCII name outside
// Turkic locales). The sort key is the name lower-cased, in NFC; filteredWaves orders by it and
// then by list order, so a list kept in (sort key, globalIndex) order is the one it gives.
struct WaveKey {
    std::string name;
    std::string sortKey;
    std::string folded;

    const std::string& searchKey() const noexcept { return folded.empty() ? sortKey : folded; }
    friend bool operator==(const WaveKey&, const WaveKey&) = default;
};
// The key, folded by the Turkic rules or not.
WaveKey waveKey(const Wave& wave, bool turkic);

// A shown list with the key of each sample, which the sample browser keeps so that narrowing
// the list, placing a changed sample and drawing a row need not decode and fold names again.
struct KeyedWaves {
    std::vector<Wave> waves;
    std::vector<WaveKey> keys;
    // Whether the keys were folded by the Turkic rules.
    bool turkic = false;
};

// filteredWaves, with the keys.
KeyedWaves keyedFilteredWaves(std::span<const Wave> waves, std::string_view searchText,
                              std::optional<std::int64_t> selectedTag);

// Keeps the samples of a shown list whose name contains the search text, in the list's order,
// moving them rather than copying. A list shown for a search text that the new one extends by
// more characters holds every sample the new one shows, so narrowing it gives what filteredWaves
// would, without sorting again.
void narrowWaves(KeyedWaves& shown, std::string_view searchText);

// The search of the shown list: the name contains the text, ignoring case by the rules of the
// user's locale, with canonically equivalent texts equal. The text is used as typed, not trimmed.
class NameSearch {
public:
    explicit NameSearch(std::string_view searchText);

    bool matches(std::string_view name) const;
    // The same, given the name already case-folded (unicode::caseFold with turkic()).
    bool matchesFolded(std::string_view foldedName) const;
    bool turkic() const noexcept { return turkic_; }

private:
    std::string needle_;
    bool turkic_;
};

} // namespace padwright
