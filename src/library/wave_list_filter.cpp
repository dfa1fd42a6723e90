#include "library/wave_list_filter.h"

#include "format/unicode.h"

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

namespace padwright {

NameSearch::NameSearch(std::string_view searchText)
    : turkic_(unicode::defaultLocaleIsTurkic()) {
    needle_ = unicode::caseFold(searchText, turkic_);
}

bool NameSearch::matches(std::string_view name) const {
    return matchesFolded(unicode::caseFold(name, turkic_));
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

namespace {

// Lists longer than this are worked through on several threads, a part of this size or more
// each, on at most four: the samples are only read, and their shared storage is counted
// atomically. More threads than that gain little on a full card and wait longest for a core on
// a busy machine.
constexpr std::size_t kPerThread = 2048;
constexpr std::size_t kMaxThreads = 4;

std::size_t partCount(std::size_t size) {
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(size / kPerThread, 1, std::min(cores, kMaxThreads));
}

// Runs work(part, begin, end) over consecutive parts of 0…size, the first on this thread.
template <class Work>
void inParts(std::size_t size, const Work& work) {
    const std::size_t parts = partCount(size);
    auto run = [&](std::size_t part) { work(part, size * part / parts, size * (part + 1) / parts); };
    std::vector<std::jthread> helpers;
    for (std::size_t part = 1; part < parts; ++part)
        helpers.emplace_back(run, part);
    run(0);
}

// The name's keys when the search shows it (always without a search). An ASCII name outside
// Turkic locales folds to its lower case, which is also its sort key; other names are folded only
// for a search or when the fold is kept, and get their sort key only once shown.
std::optional<WaveKey> keyIfShown(std::string name, bool turkic, bool keepFold, const NameSearch* search) {
    if (unicode::isAscii(name) && !turkic) {
        std::string key = unicode::lowercase(name);
        if (search != nullptr && !search->matchesFolded(key))
            return std::nullopt;
        return WaveKey{std::move(name), std::move(key), {}};
    }
    std::string folded;
    if (keepFold || search != nullptr) {
        folded = unicode::caseFold(name, turkic);
        if (search != nullptr && !search->matchesFolded(folded))
            return std::nullopt;
    }
    WaveKey key{{}, unicode::nfc(unicode::lowercase(name)), std::move(folded)};
    if (key.folded == key.sortKey)
        key.folded.clear();
    key.name = std::move(name);
    return key;
}

// Filters and sorts the list; with keys, also gives each shown sample's key.
template <bool withKeys>
KeyedWaves filterAndSort(std::span<const Wave> waves, std::string_view searchText,
                         std::optional<std::int64_t> selectedTag) {
    std::optional<NameSearch> search;
    if (!searchText.empty())
        search.emplace(searchText);
    const bool turkic = search ? search->turkic() : withKeys && unicode::defaultLocaleIsTurkic();

    // Each kept sample's sort key is made once: its lower-cased name in NFC, so that canonically
    // equivalent names are equal and the bytes order by code point. The folds, kept only with
    // the keys, stay in place by list position while the keys are sorted.
    struct Kept {
        std::string key;
        const Wave* wave;
    };
    // The decoded names and the folds that differ from the keys, by list position.
    std::vector<std::string> names(withKeys ? waves.size() : 0);
    std::vector<std::string> folds(withKeys ? waves.size() : 0);
    const auto byKey = [](const Kept& a, const Kept& b) { return a.key < b.key; };
    // Each part of the list is filtered and sorted on its own thread; the sorted parts are then
    // merged in list order, which keeps equal names in the order they are given in.
    std::vector<std::vector<Kept>> parts(partCount(waves.size()));
    inParts(waves.size(), [&](std::size_t part, std::size_t begin, std::size_t end) {
        std::vector<Kept>& kept = parts[part];
        kept.reserve(end - begin);
        for (std::size_t at = begin; at < end; ++at) {
            const Wave& wave = waves[at];
            if (selectedTag && wave.tag() != *selectedTag)
                continue;
            // The fold is kept with the keys; without them, only a search needs it.
            std::optional<WaveKey> key =
                keyIfShown(wave.name(), turkic, withKeys, search ? &*search : nullptr);
            if (!key)
                continue;
            if constexpr (withKeys) {
                names[at] = std::move(key->name);
                folds[at] = std::move(key->folded);
            }
            kept.push_back({std::move(key->sortKey), &wave});
        }
        std::stable_sort(kept.begin(), kept.end(), byKey);
    });
    std::vector<Kept> kept = std::move(parts.front());
    for (std::size_t part = 1; part < parts.size(); ++part) {
        const auto middle = static_cast<std::ptrdiff_t>(kept.size());
        kept.insert(kept.end(), std::make_move_iterator(parts[part].begin()),
                    std::make_move_iterator(parts[part].end()));
        std::inplace_merge(kept.begin(), kept.begin() + middle, kept.end(), byKey);
    }

    KeyedWaves shown;
    shown.turkic = turkic;
    shown.waves.reserve(kept.size());
    for (const Kept& k : kept)
        shown.waves.push_back(*k.wave);
    if constexpr (withKeys) {
        shown.keys.reserve(kept.size());
        for (Kept& k : kept) {
            const auto at = static_cast<std::size_t>(k.wave - waves.data());
            shown.keys.push_back({std::move(names[at]), std::move(k.key), std::move(folds[at])});
        }
    }
    return shown;
}

} // namespace

WaveKey waveKey(const Wave& wave, bool turkic) {
    return *keyIfShown(wave.name(), turkic, true, nullptr);
}

void narrowWaves(KeyedWaves& shown, std::string_view searchText) {
    if (searchText.empty())
        return;
    const NameSearch search(searchText);
    // Keys folded by other rules than the search's are folded again.
    if (search.turkic() != shown.turkic) {
        for (std::size_t i = 0; i < shown.waves.size(); ++i)
            shown.keys[i] = waveKey(shown.waves[i], search.turkic());
        shown.turkic = search.turkic();
    }
    // The kept samples move forward; none is copied.
    std::size_t to = 0;
    for (std::size_t i = 0; i < shown.waves.size(); ++i) {
        if (!search.matchesFolded(shown.keys[i].searchKey()))
            continue;
        if (to != i) {
            shown.waves[to] = std::move(shown.waves[i]);
            shown.keys[to] = std::move(shown.keys[i]);
        }
        ++to;
    }
    shown.waves.erase(shown.waves.begin() + static_cast<std::ptrdiff_t>(to), shown.waves.end());
    shown.keys.erase(shown.keys.begin() + static_cast<std::ptrdiff_t>(to), shown.keys.end());
}

std::vector<Wave> filteredWaves(std::span<const Wave> waves, std::string_view searchText,
                                std::optional<std::int64_t> selectedTag) {
    return filterAndSort<false>(waves, searchText, selectedTag).waves;
}

KeyedWaves keyedFilteredWaves(std::span<const Wave> waves, std::string_view searchText,
                              std::optional<std::int64_t> selectedTag) {
    return filterAndSort<true>(waves, searchText, selectedTag);
}

} // namespace padwright
