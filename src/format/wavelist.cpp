#include "format/wavelist.h"

#include "format/unicode.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace padwright {
namespace {

// A sample as the sorts see it: its name order key is computed once per build, not per comparison.
struct SortItem {
    std::string key; // lower-cased name in NFC, so most comparisons are byte comparisons
    std::int64_t globalIndex = 0;
    std::int64_t tag = 0;
};

std::string nameKey(std::string_view name) {
    std::string lower = unicode::lowercase(name);
    return unicode::isAscii(lower) ? lower : unicode::nfc(lower);
}

// The keys are in NFC, where canonically equivalent texts have equal bytes and UTF-8 byte order
// is scalar-value order: a byte comparison is the canonical comparison.
bool keyOrder(std::string_view keyA, std::int64_t indexA, std::string_view keyB, std::int64_t indexB) {
    const int order = keyA.compare(keyB);
    if (order != 0)
        return order < 0;
    return indexA < indexB;
}

enum class Keys { none, names };

std::vector<SortItem> sortItems(std::span<const WavelistEntry> entries, Keys keys) {
    std::vector<SortItem> items;
    items.reserve(entries.size());
    for (const WavelistEntry& entry : entries) {
        std::string key = keys == Keys::names ? nameKey(entry.name) : std::string();
        items.push_back(SortItem{std::move(key), entry.globalIndex, entry.tag});
    }
    return items;
}

void sortByName(std::vector<const SortItem*>& items) {
    std::stable_sort(items.begin(), items.end(), [](const SortItem* a, const SortItem* b) {
        return keyOrder(a->key, a->globalIndex, b->key, b->globalIndex);
    });
}

void sortByNumber(std::vector<const SortItem*>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const SortItem* a, const SortItem* b) { return a->globalIndex < b->globalIndex; });
}

SpdNode waveList(std::string_view name, const std::vector<const SortItem*>& items) {
    std::vector<SpdNode> leaves;
    leaves.reserve(items.size());
    for (const SortItem* item : items)
        leaves.push_back(SpdNode::leaf("Wv", std::to_string(item->globalIndex)));
    return SpdNode::container(name, std::move(leaves));
}

// Every element is system-made, so the writer indents it; the files always use LF.
SpdDocument wavelistDocument(SpdNode root) { return SpdDocument{std::move(root), "\n", "\n"}; }

using GroupSort = void (*)(std::vector<const SortItem*>&);

// One WvList per tag 0 … tagCount − 1, empty ones included; other tags are left out. Each
// group keeps the order of the given items, then is sorted when a sort is given.
SpdDocument groupedByTag(std::string_view rootName, std::span<const SortItem* const> items,
                         std::int64_t tagCount, GroupSort sortGroup) {
    const std::size_t groupCount = tagCount > 0 ? static_cast<std::size_t>(tagCount) : 0;
    std::vector<std::vector<const SortItem*>> groups(groupCount);
    for (const SortItem* item : items) {
        if (item->tag >= 0 && item->tag < tagCount)
            groups[static_cast<std::size_t>(item->tag)].push_back(item);
    }
    std::vector<SpdNode> lists;
    lists.reserve(groupCount);
    for (std::vector<const SortItem*>& group : groups) {
        if (sortGroup != nullptr)
            sortGroup(group);
        lists.push_back(waveList("WvList", group));
    }
    return wavelistDocument(SpdNode::container(rootName, std::move(lists)));
}

std::vector<const SortItem*> pointersTo(const std::vector<SortItem>& items) {
    std::vector<const SortItem*> pointers;
    pointers.reserve(items.size());
    for (const SortItem& item : items)
        pointers.push_back(&item);
    return pointers;
}

SpdDocument groupedByTag(std::string_view rootName, std::span<const WavelistEntry> entries,
                         std::int64_t tagCount, GroupSort sortGroup, Keys keys) {
    const std::vector<SortItem> items = sortItems(entries, keys);
    return groupedByTag(rootName, pointersTo(items), tagCount, sortGroup);
}

std::vector<WavelistEntry> entriesOf(std::span<const Wave> waves) {
    std::vector<WavelistEntry> entries;
    entries.reserve(waves.size());
    for (const Wave& wave : waves)
        entries.push_back(WavelistEntry::of(wave));
    return entries;
}

} // namespace

WavelistEntry WavelistEntry::of(const Wave& wave) { return {wave.globalIndex(), wave.name(), wave.tag()}; }

bool waveNameOrder(const Wave& a, const Wave& b) {
    return keyOrder(nameKey(a.name()), a.globalIndex(), nameKey(b.name()), b.globalIndex());
}

SpdDocument makeWavelistByName(std::span<const WavelistEntry> entries) {
    const std::vector<SortItem> items = sortItems(entries, Keys::names);
    std::vector<const SortItem*> order = pointersTo(items);
    sortByName(order);
    return wavelistDocument(waveList("WvListSortbyName", order));
}

Wavelists makeWavelists(std::span<const WavelistEntry> entries, std::int64_t tagCount) {
    const std::vector<SortItem> items = sortItems(entries, Keys::names);
    const std::vector<const SortItem*> given = pointersTo(items);
    std::vector<const SortItem*> byName = given;
    sortByName(byName);
    // The name order is total (globalIndex breaks ties), so taking each tag's samples from it
    // gives every group in name order.
    return {wavelistDocument(waveList("WvListSortbyName", byName)),
            groupedByTag("WvListSortbyNum_Tag", given, tagCount, sortByNumber),
            groupedByTag("WvListSortbyName_Tag", byName, tagCount, nullptr)};
}

SpdDocument makeWavelistByTagName(std::span<const WavelistEntry> entries, std::int64_t tagCount) {
    return groupedByTag("WvListSortbyName_Tag", entries, tagCount, sortByName, Keys::names);
}

SpdDocument makeWavelistByTagNumber(std::span<const WavelistEntry> entries, std::int64_t tagCount) {
    return groupedByTag("WvListSortbyNum_Tag", entries, tagCount, sortByNumber, Keys::none);
}

SpdDocument makeWavelistByName(std::span<const Wave> waves) {
    const std::vector<WavelistEntry> entries = entriesOf(waves);
    return makeWavelistByName(std::span<const WavelistEntry>(entries));
}

SpdDocument makeWavelistByTagName(std::span<const Wave> waves, std::int64_t tagCount) {
    const std::vector<WavelistEntry> entries = entriesOf(waves);
    return makeWavelistByTagName(std::span<const WavelistEntry>(entries), tagCount);
}

SpdDocument makeWavelistByTagNumber(std::span<const Wave> waves, std::int64_t tagCount) {
    const std::vector<WavelistEntry> entries = entriesOf(waves);
    return makeWavelistByTagNumber(std::span<const WavelistEntry>(entries), tagCount);
}

} // namespace padwright
