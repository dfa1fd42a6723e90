/*
 * Builds three sample lists: all samples by name, and samples grouped by tag in number or name
 * order. Samples first become items with a sort key, a number and a tag; sorting and grouping then
 * move only 32-bit positions into those items. The resulting orders feed either element trees or
 * TextWriter, which writes the text directly. Both routes share the same ordering functions, so a
 * change of order reaches both, while a change of layout in the trees must be repeated in
 * TextWriter. Items view their keys in a separate buffer that has to outlive them.
 */
#include "format/wavelist.h"

#include "format/unicode.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace padwright {
namespace {

std::string nameKey(std::string_view name) {
    // NFC comes last because lower-casing can leave a text decomposed. The test looks at the
    // lowered text, since a non-ASCII name may become ASCII: the Kelvin sign U+212A turns into k.
    std::string lower = unicode::lowercase(name);
    return unicode::isAscii(lower) ? lower : unicode::nfc(lower);
}

// The keys are in NFC, where canonically equivalent texts have equal bytes and UTF-8 byte order
// is scalar-value order: a byte comparison is the canonical comparison.
bool keyOrder(std::string_view keyA, std::int64_t indexA, std::string_view keyB, std::int64_t indexB) {
    const int order = keyA.compare(keyB);
    if (order != 0)
        return order < 0;
    // With equal keys the lower number wins, so kick 103 comes before kick 205.
    return indexA < indexB;
}

// Positions in the items, in the order a list gives them.
using Order = std::vector<std::uint32_t>;

Order givenOrder(std::size_t count) {
    Order order(count);
    std::iota(order.begin(), order.end(), 0u);
    return order;
}

Order nameOrder(std::span<const WavelistItem> items) {
    // Positions are sorted instead of items, which leaves the items in place for the other orders.
    // Stability matters only when both key and globalIndex are equal.
    Order order = givenOrder(items.size());
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return keyOrder(items[a].key, items[a].globalIndex, items[b].key, items[b].globalIndex);
    });
    return order;
}

// The items of tags 0 … tagCount − 1 by tag, each group in the order given; other tags are left
// out. Group t is order[ends[t − 1] … ends[t]).
struct Groups {
    Order order;
    // Running totals, one per tag; an empty group repeats the end before it.
    std::vector<std::size_t> ends;

    // Needs t < ends.size(). The span views order, so the Groups object must outlive it.
    std::span<const std::uint32_t> group(std::size_t t) const {
        const std::size_t begin = t == 0 ? 0 : ends[t - 1];
        return std::span<const std::uint32_t>(order).subspan(begin, ends[t] - begin);
    }
};

Groups groupedByTag(std::span<const WavelistItem> items, const Order& given, std::int64_t tagCount) {
    const std::size_t groupCount = tagCount > 0 ? static_cast<std::size_t>(tagCount) : 0;
    auto inRange = [&](const WavelistItem& item) { return item.tag >= 0 && item.tag < tagCount; };
    Groups groups;
    // A counting sort in which ends first holds the size of each group and then, after the partial
    // sum, its end. Tags 1, 0, 1, 5 with tagCount 2 give sizes 1 and 2, ends 1 and 3, and first
    // free slots 0 and 1. The given order 0, 1, 2, 3 becomes 1, 0, 2, and the item with tag 5 is
    // dropped.
    groups.ends.assign(groupCount, 0);
    for (const WavelistItem& item : items)
        if (inRange(item))
            ++groups.ends[static_cast<std::size_t>(item.tag)];
    std::partial_sum(groups.ends.begin(), groups.ends.end(), groups.ends.begin());
    groups.order.resize(groupCount == 0 ? 0 : groups.ends.back());
    std::vector<std::size_t> next(groupCount, 0);
    for (std::size_t t = 1; t < groupCount; ++t)
        next[t] = groups.ends[t - 1];
    // Walking given from front to back keeps its order inside each group. It must hold each item
    // position exactly once, because the sizes were counted from the items.
    for (std::uint32_t i : given)
        if (inRange(items[i]))
            groups.order[next[static_cast<std::size_t>(items[i].tag)]++] = i;
    return groups;
}

// The tag groups of the items, each in globalIndex order.
Groups groupedByNumber(std::span<const WavelistItem> items, std::int64_t tagCount) {
    Groups groups = groupedByTag(items, givenOrder(items.size()), tagCount);
    // Each group is sorted within its own slice, so ends stays valid. The keys are not read, and
    // callers may leave them empty.
    for (std::size_t t = 0; t < groups.ends.size(); ++t) {
        const auto begin = groups.order.begin() + static_cast<std::ptrdiff_t>(t == 0 ? 0 : groups.ends[t - 1]);
        const auto end = groups.order.begin() + static_cast<std::ptrdiff_t>(groups.ends[t]);
        std::stable_sort(begin, end,
                         [&](std::uint32_t a, std::uint32_t b) { return items[a].globalIndex < items[b].globalIndex; });
    }
    return groups;
}

// ---- the lists as element trees ----

SpdNode waveList(std::string_view name, std::span<const WavelistItem> items, std::span<const std::uint32_t> order) {
    std::vector<SpdNode> leaves;
    leaves.reserve(order.size());
    for (std::uint32_t i : order)
        leaves.push_back(SpdNode::leaf("Wv", std::to_string(items[i].globalIndex)));
    return SpdNode::container(name, std::move(leaves));
}

// Every element is system-made, so the writer indents it; the files always use LF.
SpdDocument wavelistDocument(SpdNode root) { return SpdDocument{std::move(root), "\n", "\n"}; }

SpdDocument groupedDocument(std::string_view rootName, std::span<const WavelistItem> items, const Groups& groups) {
    std::vector<SpdNode> lists;
    lists.reserve(groups.ends.size());
    // A tag without samples still gets an empty WvList, so the position of a list is its tag
    // number.
    for (std::size_t t = 0; t < groups.ends.size(); ++t)
        lists.push_back(waveList("WvList", items, groups.group(t)));
    return wavelistDocument(SpdNode::container(rootName, std::move(lists)));
}

// ---- the lists as text, as the document writer lays them out ----

constexpr std::string_view kWvOpen = "<Wv>", kWvClose = "</Wv>";
constexpr std::string_view kListOpen = "<WvList>", kListClose = "</WvList>";

// The count includes a minus sign. A 64-bit value needs at most 20 characters, so the buffer is
// large enough and to_chars cannot fail.
std::size_t digits(std::int64_t value) {
    char buffer[24];
    return static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer);
}

// Each element on its own line, indented by one TAB per level, the file ending in LF.
class TextWriter {
public:
    // Both arguments are only viewed and must outlive the writer. The size methods mirror the
    // append methods piece by piece and serve to reserve the output once; change them in pairs.
    TextWriter(std::span<const WavelistItem> items, std::string_view rootName) : items_(items), root_(rootName) {}

    std::size_t openSize() const { return 1 + root_.size() + 1; }      // <root>
    std::size_t closeSize() const { return 3 + root_.size() + 1 + 1; } // LF </root> LF
    std::size_t listSize(std::span<const std::uint32_t> order, std::size_t depth) const {
        // Number 105 at depth 1 takes 14 bytes: LF, one TAB, 4 for the opening tag, 3 digits and 5
        // for the closing tag.
        std::size_t size = 0;
        for (std::uint32_t i : order)
            size += 1 + depth + kWvOpen.size() + digits(items_[i].globalIndex) + kWvClose.size();
        return size;
    }
    std::size_t groupSize(std::span<const std::uint32_t> order) const {
        return 2 + kListOpen.size() + listSize(order, 2) + 2 + kListClose.size(); // LF TAB <WvList> … LF TAB </WvList>
    }

    // No LF follows the root tag, because each later element writes the LF in front of itself.
    void open(std::string& out) const { out.append("<").append(root_).append(">"); }
    void close(std::string& out) const { out.append("\n</").append(root_).append(">\n"); }
    void list(std::string& out, std::span<const std::uint32_t> order, std::size_t depth) const {
        for (std::uint32_t i : order) {
            out.push_back('\n');
            out.append(depth, '\t').append(kWvOpen);
            char buffer[24];
            const char* end = std::to_chars(buffer, buffer + sizeof buffer, items_[i].globalIndex).ptr;
            out.append(buffer, static_cast<std::size_t>(end - buffer)).append(kWvClose);
        }
    }
    // An empty group still writes both tags on their own lines, 21 bytes in all.
    void group(std::string& out, std::span<const std::uint32_t> order) const {
        out.append("\n\t").append(kListOpen);
        list(out, order, 2);
        out.append("\n\t").append(kListClose);
    }

private:
    std::span<const WavelistItem> items_;
    std::string_view root_;
};

std::string listText(std::span<const WavelistItem> items, std::string_view rootName, const Order& order) {
    const TextWriter writer(items, rootName);
    std::string out;
    out.reserve(writer.openSize() + writer.listSize(order, 1) + writer.closeSize());
    writer.open(out);
    writer.list(out, order, 1);
    writer.close(out);
    return out;
}

std::string groupedText(std::span<const WavelistItem> items, std::string_view rootName, const Groups& groups) {
    const TextWriter writer(items, rootName);
    // The total must be known before the first append, so the groups are walked twice: once to
    // measure and once to write.
    std::size_t size = writer.openSize() + writer.closeSize();
    for (std::size_t t = 0; t < groups.ends.size(); ++t)
        size += writer.groupSize(groups.group(t));
    std::string out;
    out.reserve(size);
    writer.open(out);
    for (std::size_t t = 0; t < groups.ends.size(); ++t)
        writer.group(out, groups.group(t));
    writer.close(out);
    return out;
}

// ---- items ----

enum class Keys { none, names };

// Fills items in step with sources, so items must have at least as many elements. Each key is
// appended to keys, which may already hold text; start remembers where the new part begins.
template <class Source, class Fields>
void fillItems(std::span<const Source> sources, std::span<WavelistItem> items, std::string& keys, Keys wanted,
               const Fields& fields) {
    // The keys are gathered first and viewed once the buffer no longer moves.
    std::vector<std::size_t> ends;
    ends.reserve(sources.size());
    const std::size_t start = keys.size();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // The tuple is held by value, which keeps a name returned as a std::string alive while
        // nameKey reads it.
        auto [globalIndex, name, tag] = fields(sources[i]);
        if (wanted == Keys::names)
            keys += nameKey(name);
        // Offsets survive a reallocation of keys where views would not. With Keys::none each end
        // equals start, and each key becomes an empty view.
        ends.push_back(keys.size());
        items[i].globalIndex = globalIndex;
        items[i].tag = tag;
    }
    std::size_t begin = start;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // For kick and snare appended to an empty buffer, ends is 4 and 9, giving the ranges 0 to
        // 4 and 4 to 9.
        items[i].key = std::string_view(keys).substr(begin, ends[i] - begin);
        begin = ends[i];
    }
}

// The entry stores its name, so a view of it is enough here.
auto entryFields = [](const WavelistEntry& entry) {
    return std::tuple<std::int64_t, std::string_view, std::int64_t>{entry.globalIndex, entry.name, entry.tag};
};
// Wave::name() decodes a new string, so the tuple must own it; a view would dangle once the lambda
// returns.
auto waveFields = [](const Wave& wave) {
    return std::tuple<std::int64_t, std::string, std::int64_t>{wave.globalIndex(), wave.name(), wave.tag()};
};

// Items with their keys, for the builders that make them for one call.
struct OwnedItems {
    // The items' keys point into this string. A copied OwnedItems would still view the original's
    // buffer, so the builders take it by const reference.
    std::string keys;
    std::vector<WavelistItem> items;
};

template <class Source, class Fields>
OwnedItems ownedItems(std::span<const Source> sources, Keys wanted, const Fields& fields) {
    OwnedItems owned;
    // fillItems assigns to existing elements and does not grow the span, so the size is set first.
    owned.items.resize(sources.size());
    fillItems(sources, std::span<WavelistItem>(owned.items), owned.keys, wanted, fields);
    return owned;
}

SpdDocument byNameDocument(const OwnedItems& owned) {
    return wavelistDocument(waveList("WvListSortbyName", owned.items, nameOrder(owned.items)));
}

// Grouping the finished name order, not the given one, is what puts each group in name order.
SpdDocument byTagNameDocument(const OwnedItems& owned, std::int64_t tagCount) {
    return groupedDocument("WvListSortbyName_Tag", owned.items,
                           groupedByTag(owned.items, nameOrder(owned.items), tagCount));
}

SpdDocument byTagNumberDocument(const OwnedItems& owned, std::int64_t tagCount) {
    return groupedDocument("WvListSortbyNum_Tag", owned.items, groupedByNumber(owned.items, tagCount));
}

} // namespace

WavelistEntry WavelistEntry::of(const Wave& wave) { return {wave.globalIndex(), wave.name(), wave.tag()}; }

bool waveNameOrder(const Wave& a, const Wave& b) {
    // Uses the same key and tie-break as nameOrder, so both agree. Each call decodes and lowers
    // two names; for sorting many samples, items compute each key once.
    return keyOrder(nameKey(a.name()), a.globalIndex(), nameKey(b.name()), b.globalIndex());
}

void makeWavelistItems(std::span<const Wave> waves, std::span<WavelistItem> items, std::string& keys) {
    fillItems(waves, items, keys, Keys::names, waveFields);
}

void makeWavelistItems(std::span<const WavelistEntry> entries, std::span<WavelistItem> items, std::string& keys) {
    fillItems(entries, items, keys, Keys::names, entryFields);
}

// Expects items whose keys are already filled, as makeWavelistItems leaves them. With a tagCount
// of 0 or less, both grouped texts hold just the root element.
WavelistTexts writeWavelists(std::span<const WavelistItem> items, std::int64_t tagCount) {
    const Order byName = nameOrder(items);
    // The name order is total (globalIndex breaks ties), so taking each tag's samples from it
    // gives every group in name order.
    return {listText(items, "WvListSortbyName", byName),
            groupedText(items, "WvListSortbyNum_Tag", groupedByNumber(items, tagCount)),
            groupedText(items, "WvListSortbyName_Tag", groupedByTag(items, byName, tagCount))};
}

Wavelists makeWavelists(std::span<const WavelistEntry> entries, std::int64_t tagCount) {
    const OwnedItems owned = ownedItems(entries, Keys::names, entryFields);
    const Order byName = nameOrder(owned.items);
    // The values are matched to the members of Wavelists by position, and all three have the same
    // type, so a swap would compile unnoticed.
    return {wavelistDocument(waveList("WvListSortbyName", owned.items, byName)),
            groupedDocument("WvListSortbyNum_Tag", owned.items, groupedByNumber(owned.items, tagCount)),
            groupedDocument("WvListSortbyName_Tag", owned.items, groupedByTag(owned.items, byName, tagCount))};
}

SpdDocument makeWavelistByName(std::span<const WavelistEntry> entries) {
    return byNameDocument(ownedItems(entries, Keys::names, entryFields));
}

SpdDocument makeWavelistByTagName(std::span<const WavelistEntry> entries, std::int64_t tagCount) {
    return byTagNameDocument(ownedItems(entries, Keys::names, entryFields), tagCount);
}

SpdDocument makeWavelistByTagNumber(std::span<const WavelistEntry> entries, std::int64_t tagCount) {
    // Number order never reads a key, so Keys::none saves the lower-casing and normalising of each
    // name.
    return byTagNumberDocument(ownedItems(entries, Keys::none, entryFields), tagCount);
}

SpdDocument makeWavelistByName(std::span<const Wave> waves) {
    return byNameDocument(ownedItems(waves, Keys::names, waveFields));
}

SpdDocument makeWavelistByTagName(std::span<const Wave> waves, std::int64_t tagCount) {
    return byTagNameDocument(ownedItems(waves, Keys::names, waveFields), tagCount);
}

SpdDocument makeWavelistByTagNumber(std::span<const Wave> waves, std::int64_t tagCount) {
    return byTagNumberDocument(ownedItems(waves, Keys::none, waveFields), tagCount);
}

} // namespace padwright
