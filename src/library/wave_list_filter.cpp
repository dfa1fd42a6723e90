#include "library/wave_list_filter.h"

#include "format/unicode.h"

#include <algorithm>
#include <thread>
#include <string>

namespace padwright {

NameSearch::NameSearch(std::string_view searchText)
    : turkic_(unicode::defaultLocaleIsTurkic()) {
    needle_ = unicode::caseFold(searchText, turkic_);
}

bool NameSearch::matches(std::string_view name) const {
    return matchesFolded(unicode::caseFold(name, turkic_));
}

bool NameSearch::matchesName(std::string_view name) const {
    if (unicode::isAscii(name) && !turkic_)
        return matchesFolded(unicode::lowercase(name));
    return matches(name);
}

bool NameSearch::matchesFolded(std::string_view foldedName) const {
    // A match that ends inside a character (before its combining mark) is no match.
    for (std::size_t at = foldedName.find(needle_); at != std::string_view::npos;
         at = foldedName.find(needle_, at + 1)) {
        if (!unicode::startsWithGraphemeExtender(foldedName.substr(at + needle_.size())))
            return true;
    }
    return false;
}

std::vector<Wave> narrowedWaves(std::span<const Wave> shown, std::string_view searchText) {
    if (searchText.empty())
        return {shown.begin(), shown.end()};
    const NameSearch search(searchText);
    // A long list is matched on several threads: the samples are only read, and their shared
    // storage is counted atomically.
    constexpr std::size_t kPerThread = 2048;
    const std::size_t threads =
        std::clamp<std::size_t>(shown.size() / kPerThread, 1, std::max(1U, std::thread::hardware_concurrency()));
    std::vector<char> keep(shown.size(), 0);
    auto match = [&](std::size_t part) {
        const std::size_t begin = shown.size() * part / threads;
        const std::size_t end = shown.size() * (part + 1) / threads;
        for (std::size_t i = begin; i < end; ++i)
            keep[i] = search.matchesName(shown[i].name()) ? 1 : 0;
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t part = 1; part < threads; ++part)
            helpers.emplace_back(match, part);
        match(0);
    }
    std::vector<Wave> kept;
    kept.reserve(static_cast<std::size_t>(std::count(keep.begin(), keep.end(), 1)));
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (keep[i] != 0)
            kept.push_back(shown[i]);
    return kept;
}

std::string waveSortKey(const Wave& wave) {
    const std::string name = wave.name();
    if (unicode::isAscii(name))
        return unicode::lowercase(name);
    return unicode::nfc(unicode::lowercase(name));
}

std::vector<Wave> filteredWaves(std::span<const Wave> waves, std::string_view searchText,
                                std::optional<std::int64_t> selectedTag) {
    std::optional<NameSearch> search;
    if (!searchText.empty())
        search.emplace(searchText);

    // Each kept sample's sort key is made once: its lower-cased name in NFC, so that canonically
    // equivalent names are equal and the bytes order by code point.
    struct Kept {
        std::string key;
        const Wave* wave;
    };
    std::vector<Kept> kept;
    kept.reserve(waves.size());
    for (const Wave& wave : waves) {
        if (selectedTag && wave.tag() != *selectedTag)
            continue;
        const std::string name = wave.name();
        if (unicode::isAscii(name) && !(search && search->turkic())) {
            // ASCII folds to its lower case, which is also the sort key.
            std::string key = unicode::lowercase(name);
            if (search && !search->matchesFolded(key))
                continue;
            kept.push_back({std::move(key), &wave});
            continue;
        }
        if (search && !search->matches(name))
            continue;
        kept.push_back({unicode::nfc(unicode::lowercase(name)), &wave});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.key < b.key; });

    std::vector<Wave> shown;
    shown.reserve(kept.size());
    for (const Kept& k : kept)
        shown.push_back(*k.wave);
    return shown;
}

} // namespace padwright
