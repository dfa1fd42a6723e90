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

} // namespace

std::vector<Wave> narrowedWaves(std::span<const Wave> shown, std::string_view searchText) {
    if (searchText.empty())
        return {shown.begin(), shown.end()};
    const NameSearch search(searchText);
    std::vector<char> keep(shown.size(), 0);
    inParts(shown.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            keep[i] = search.matchesName(shown[i].name()) ? 1 : 0;
    });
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
    const auto byKey = [](const Kept& a, const Kept& b) { return a.key < b.key; };
    // Each part of the list is filtered and sorted on its own thread; the sorted parts are then
    // merged in list order, which keeps equal names in the order they are given in.
    std::vector<std::vector<Kept>> parts(partCount(waves.size()));
    inParts(waves.size(), [&](std::size_t part, std::size_t begin, std::size_t end) {
        std::vector<Kept>& kept = parts[part];
        kept.reserve(end - begin);
        for (const Wave& wave : waves.subspan(begin, end - begin)) {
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
        std::stable_sort(kept.begin(), kept.end(), byKey);
    });
    std::vector<Kept> kept = std::move(parts.front());
    for (std::size_t part = 1; part < parts.size(); ++part) {
        const auto middle = static_cast<std::ptrdiff_t>(kept.size());
        kept.insert(kept.end(), std::make_move_iterator(parts[part].begin()),
                    std::make_move_iterator(parts[part].end()));
        std::inplace_merge(kept.begin(), kept.begin() + middle, kept.end(), byKey);
    }

    std::vector<Wave> shown;
    shown.reserve(kept.size());
    for (const Kept& k : kept)
        shown.push_back(*k.wave);
    return shown;
}

} // namespace padwright
