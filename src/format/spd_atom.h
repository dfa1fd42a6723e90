#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Element names and whitespace runs come from a tiny vocabulary ("PadPrm", "WvLevel", CR LF and
// two TABs, …), so each distinct one is stored once for the whole process and nodes hold a
// 4-byte number instead. The table never frees an entry, so it is bounded: it takes only texts
// of at most kMaxAtomLength bytes, and at most kMaxAtoms of them. A text it refuses has no atom
// and is held by the node itself (see SpdNode), so a hostile card cannot grow the table without
// end. A text that once had no atom never gets one.
namespace padwright::detail {

using Atom = std::uint32_t;

// The empty text.
inline constexpr Atom kEmptyAtom = 0;

// What internAtom and findAtom return for a text that has no atom.
inline constexpr Atom kNoAtom = 0xFFFFFFFF;

// The longest text that gets an atom, and the most atoms there are (the empty one included).
inline constexpr std::size_t kMaxAtomLength = 32;
inline constexpr std::size_t kMaxAtoms = std::size_t{1} << 16;

// The atom of a text; equal texts (byte for byte) get the same atom. kNoAtom when the text is
// longer than kMaxAtomLength or the table is full and does not hold it. Safe from any thread.
Atom internAtom(std::string_view text);

// The atom of a text if it has one, else kNoAtom.
Atom findAtom(std::string_view text);

// The number of atoms in the table, the empty one included.
std::size_t atomCount();

// Atoms live in fixed chunks that never move, so reading an atom's text takes no lock. The
// first chunk is static, so the empty atom reads before anything was interned.
inline constexpr std::size_t kAtomChunkBits = 12;
inline constexpr std::size_t kAtomChunkSize = std::size_t{1} << kAtomChunkBits;
inline constexpr std::size_t kAtomChunkCount = kMaxAtoms / kAtomChunkSize;
extern std::atomic<const std::string_view*> gAtomChunks[kAtomChunkCount];

// The text of an atom. The view stays valid for the rest of the process. Safe from any thread
// that received the atom.
inline std::string_view atomText(Atom atom) noexcept {
    return gAtomChunks[atom >> kAtomChunkBits].load(std::memory_order_acquire)[atom & (kAtomChunkSize - 1)];
}

// --- the per-thread cache ---

// A per-thread cache in front of the shared table, so that parsing, even on many threads at
// once, rarely takes the lock. It holds texts of 1 to 16 bytes by value, as two words.
struct ShortKey {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
};

// The bytes of a text of 1 to 16 bytes as two little-endian words, zero-padded, read with a few
// fixed-size loads that never go past the text.
inline ShortKey shortKey(std::string_view text) noexcept {
    const auto load64 = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const auto load32 = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return std::uint64_t{w};
    };
    const char* p = text.data();
    const std::size_t n = text.size();
    ShortKey key;
    if (n > 8) {
        key.lo = load64(p);
        key.hi = load64(p + n - 8) >> ((16 - n) * 8);
    } else if (n == 8) {
        key.lo = load64(p);
    } else if (n >= 4) {
        key.lo = load32(p) | (load32(p + n - 4) << ((n - 4) * 8));
    } else {
        const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (i * 8); };
        key.lo = byte(0) | byte(n / 2) | byte(n - 1);
    }
    return key;
}

struct AtomCacheEntry {
    ShortKey key;
    Atom atom = kEmptyAtom;
    std::uint8_t length = 0; // 0: unused, since the empty text never reaches the cache
};

// Two ways per set, the newer first, so two texts that share a set do not evict each other.
inline constexpr std::size_t kAtomCacheBits = 9;
using AtomCacheSet = AtomCacheEntry[2];
extern thread_local constinit AtomCacheSet tAtomCache[std::size_t{1} << kAtomCacheBits];

// The cache set of a short text. The top bits of a product depend on every bit of the key, so
// names that differ only in their last bytes ("Fx1Prm3", "Fx1Prm17") still spread over the sets.
inline AtomCacheSet& atomCacheSet(ShortKey key, std::size_t length) noexcept {
    const std::uint64_t hash = (key.lo ^ (key.hi * 0xC2B2AE3D27D4EB4FULL) ^ length) * 0x9E3779B97F4A7C15ULL;
    return tAtomCache[hash >> (64 - kAtomCacheBits)];
}

// The atom of a text of 1 to 16 bytes with that key when this thread has cached it, else kNoAtom.
inline Atom cachedAtom(ShortKey key, std::size_t length) noexcept {
    for (const AtomCacheEntry& entry : atomCacheSet(key, length)) {
        if (entry.length == length && entry.key.lo == key.lo && entry.key.hi == key.hi)
            return entry.atom;
    }
    return kNoAtom;
}

// internAtom past a cache miss, for a text of 1 to 16 bytes with that key; kNoAtom once the
// table is full.
Atom internShortAtom(std::string_view text, ShortKey key);

// internAtom for a text of 1 to 16 bytes whose key the caller already read: a cached atom
// costs no call.
inline Atom internAtom(std::string_view text, ShortKey key) {
    const Atom cached = cachedAtom(key, text.size());
    return cached != kNoAtom ? cached : internShortAtom(text, key);
}

} // namespace padwright::detail
