#pragma once

#include "spd_document.h"
#include "wave.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace padwright {

// What the wavelist files need of a sample.
struct WavelistEntry {
    std::int64_t globalIndex = 0;
    std::string name;
    std::int64_t tag = 0;

    static WavelistEntry of(const Wave& wave);
};

// True when a comes before b in name order: lower-cased names (full default mapping), compared
// by canonical equivalence and then by scalar values; equal names by globalIndex.
bool waveNameOrder(const Wave& a, const Wave& b);

// SYSTEM/wavelist_name.spd: every sample in name order.
SpdDocument makeWavelistByName(std::span<const Wave> waves);
// SYSTEM/wavelist_tagname.spd: one WvList per tag, each in name order.
SpdDocument makeWavelistByTagName(std::span<const Wave> waves, std::int64_t tagCount);
// SYSTEM/wavelist_tagnum.spd: one WvList per tag, each in globalIndex order.
SpdDocument makeWavelistByTagNumber(std::span<const Wave> waves, std::int64_t tagCount);

// All three lists; the names are lower-cased and sorted once for both name-ordered lists.
struct Wavelists {
    SpdDocument byName;
    SpdDocument byTagNumber;
    SpdDocument byTagName;
};
Wavelists makeWavelists(std::span<const WavelistEntry> entries, std::int64_t tagCount);

// The same builders over entries, for callers that keep only what the lists need.
SpdDocument makeWavelistByName(std::span<const WavelistEntry> entries);
SpdDocument makeWavelistByTagName(std::span<const WavelistEntry> entries, std::int64_t tagCount);
SpdDocument makeWavelistByTagNumber(std::span<const WavelistEntry> entries, std::int64_t tagCount);

// A sample as the lists sort it: its name order key lives in a buffer its maker keeps.
struct WavelistItem {
    std::string_view key; // lower-cased name in NFC
    std::int64_t globalIndex = 0;
    std::int64_t tag = 0;
};

// Fills items (one per sample, same order) with the samples' numbers, tags and name keys; the
// keys are appended to keys, which must outlive the items and not change while they are used.
void makeWavelistItems(std::span<const Wave> waves, std::span<WavelistItem> items, std::string& keys);
void makeWavelistItems(std::span<const WavelistEntry> entries, std::span<WavelistItem> items, std::string& keys);

// The bytes of the three files, written straight from the items: no element tree is built and
// each text is sized exactly once. They equal what the documents above serialize to.
struct WavelistTexts {
    std::string byName;
    std::string byTagNumber;
    std::string byTagName;
};
WavelistTexts writeWavelists(std::span<const WavelistItem> items, std::int64_t tagCount);

} // namespace padwright
