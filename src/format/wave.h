#pragma once

#include "spd_node.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace padwright {

// True for a path that may name a file: non-empty, relative, and free of ".." components.
bool isUsablePath(std::string_view path);

// One sample: the root element of its parameter file WAVE/PRM/<bank>/<fileNumber>.spd.
struct Wave {
    std::int64_t bank = 0;
    std::int64_t fileNumber = 0;
    SpdNode node;
    bool isDirty = false;
    bool isPending = false; // imported in this run, audio only in the staging folder

    static constexpr int kNameLength = 12;

    // Callers hold numbers for which checkedGlobalIndex has a value: the loader skips others.
    static constexpr std::int64_t makeGlobalIndex(std::int64_t bank, std::int64_t fileNumber) {
        return bank * 100 + fileNumber;
    }
    // bank × 100 + fileNumber, or none when bank × 100 or the sum does not fit 64 bits.
    static constexpr std::optional<std::int64_t> checkedGlobalIndex(std::int64_t bank,
                                                                    std::int64_t fileNumber) {
        constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
        constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
        if (bank > kMax / 100 || bank < kMin / 100)
            return std::nullopt;
        const std::int64_t scaled = bank * 100;
        if ((fileNumber > 0 && scaled > kMax - fileNumber) || (fileNumber < 0 && scaled < kMin - fileNumber))
            return std::nullopt;
        return scaled + fileNumber;
    }
    std::int64_t globalIndex() const { return makeGlobalIndex(bank, fileNumber); }
    std::int64_t id() const { return globalIndex(); }

    std::string name() const { return node.decodeName("Nm", kNameLength); }
    void setName(std::string_view name) { node.encodeName(name, "Nm", kNameLength); }
    std::int64_t tag() const { return node.intValue("Tag", 0); }
    std::int64_t tempo() const { return node.intValue("Tempo", 1200); }
    std::int64_t beat() const { return node.intValue("Beat", 4); }
    std::int64_t start() const { return node.intValue("Start", 0); }
    std::int64_t end() const { return node.intValue("End", 0); }
    bool hasMeasure() const { return node.child("Measure") != nullptr; }
    // The audio file's location relative to WAVE/DATA, unvalidated.
    std::string path() const;
    // Sets Tempo, Beat, Start and End, in this order, to the source tree's values (read with
    // their defaults); an existing element keeps its place, a missing one is appended.
    void copyTimingParameters(const SpdNode& source);

    friend bool operator==(const Wave&, const Wave&) = default;
};

// One sample tag: a copy of a TagPrm element of the tag list.
struct Tag {
    std::int64_t index = 0;
    SpdNode node;

    static constexpr int kNameLength = 12;

    std::string name() const { return node.decodeName("Nm", kNameLength); }

    friend bool operator==(const Tag&, const Tag&) = default;
};

// The card's tag-list file. Tags are renamed, never added or removed.
struct TagList {
    SpdNode node;
    bool isDirty = false;

    std::vector<Tag> tags() const;
    std::int64_t count() const;
    // The tag's name, or empty when n is out of range.
    std::string name(std::int64_t n) const;
    // Renames tag n (truncated to 12 scalars); out of range does nothing. isDirty is untouched.
    void setName(std::string_view name, std::int64_t n);
    void replaceTags(const std::vector<Tag>& tags);

    friend bool operator==(const TagList&, const TagList&) = default;
};

} // namespace padwright
