#include "spd_atom.h"

#include <array>
#include <atomic>
#include <cassert>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace padwright::detail {

namespace {

constexpr std::size_t kChunkBits = kAtomChunkBits;
constexpr std::size_t kChunkSize = kAtomChunkSize;
constexpr std::size_t kMaxChunks = kAtomChunkCount;

// Entry 0 is the empty atom; constant-initialised, like the chunk table.
std::string_view gFirstChunk[kChunkSize];

class AtomTable {
public:
    AtomTable() {
        index_.emplace(std::string_view(), kEmptyAtom);
        count_ = 1;
    }

    Atom find(std::string_view text) {
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(text); it != index_.end())
            return it->second;
        return kNoAtom;
    }

    Atom intern(std::string_view text) {
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(text); it != index_.end())
            return it->second;
        return insertLocked(text);
    }

private:
    Atom insertLocked(std::string_view text) {
        if (count_ >= kChunkSize * kMaxChunks - 1)
            throw std::length_error("too many distinct element names");
        const std::string_view stored = store(text);
        const std::size_t chunkIndex = count_ >> kChunkBits;
        auto* chunk = const_cast<std::string_view*>(gAtomChunks[chunkIndex].load(std::memory_order_relaxed));
        if (chunk == nullptr) {
            chunk = new std::string_view[kChunkSize];
            gAtomChunks[chunkIndex].store(chunk, std::memory_order_release);
        }
        chunk[count_ & (kChunkSize - 1)] = stored;
        const auto atom = static_cast<Atom>(count_++);
        index_.emplace(stored, atom);
        return atom;
    }

    // Copies the bytes into storage that is never freed or moved.
    std::string_view store(std::string_view text) {
        if (text.empty())
            return {};
        constexpr std::size_t kBlock = 64 * 1024;
        if (text.size() > kBlock / 4) {
            auto& own = large_.emplace_back(new char[text.size()]);
            std::memcpy(own.get(), text.data(), text.size());
            return {own.get(), text.size()};
        }
        if (blockUsed_ + text.size() > kBlock || blocks_.empty()) {
            blocks_.emplace_back(new char[kBlock]);
            blockUsed_ = 0;
        }
        char* at = blocks_.back().get() + blockUsed_;
        std::memcpy(at, text.data(), text.size());
        blockUsed_ += text.size();
        return {at, text.size()};
    }

    std::mutex mutex_;
    std::unordered_map<std::string_view, Atom> index_;
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> large_;
    std::size_t blockUsed_ = 0;
};

AtomTable& table() {
    // Never destroyed: nodes in static storage may still name atoms during exit.
    static AtomTable* instance = new AtomTable;
    return *instance;
}

// A per-thread cache in front of the shared table, so that parsing, even on many threads at
// once, rarely takes the lock. It holds texts of up to 16 bytes by value, compared as two words.
struct ShortKey {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
};

template <class T>
T load(const char* p) noexcept {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The bytes of a text of 1 to 16 bytes as two little-endian words, zero-padded, read with a few
// fixed-size loads that never go past the text.
ShortKey shortKey(std::string_view text) noexcept {
    const char* p = text.data();
    const std::size_t n = text.size();
    ShortKey key;
    if (n > 8) {
        key.lo = load<std::uint64_t>(p);
        key.hi = load<std::uint64_t>(p + n - 8) >> ((16 - n) * 8);
    } else if (n == 8) {
        key.lo = load<std::uint64_t>(p);
    } else if (n >= 4) {
        key.lo = std::uint64_t{load<std::uint32_t>(p)} | (std::uint64_t{load<std::uint32_t>(p + n - 4)} << ((n - 4) * 8));
    } else {
        const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (i * 8); };
        key.lo = byte(0) | byte(n / 2) | byte(n - 1);
    }
    return key;
}

struct CacheEntry {
    ShortKey key;
    Atom atom = kEmptyAtom;
    std::uint8_t length = 0; // 0: unused, since the empty text never reaches the cache
};

} // namespace

std::atomic<const std::string_view*> gAtomChunks[kAtomChunkCount] = {gFirstChunk};

namespace {

// The cached atom of a short text, asking the shared table on a miss (adding the text when
// insert is true). Two ways per set, the newer first, so two texts that share a set do not
// evict each other.
// Returns kNoAtom (a plain value, not an optional, which compiles to slower code here) when the
// text has none and insert is false.
Atom cachedAtom(std::string_view text, bool insert) {
    thread_local std::array<std::array<CacheEntry, 2>, 512> cache{};
    const ShortKey key = shortKey(text);
    // The top bits of a product depend on every bit of the key, so names that differ only in
    // their last bytes ("Fx1Prm3", "Fx1Prm17") still spread over the sets.
    const std::uint64_t hash = (key.lo ^ (key.hi * 0xC2B2AE3D27D4EB4FULL) ^ text.size()) * 0x9E3779B97F4A7C15ULL;
    static_assert(decltype(cache){}.size() == 512);
    std::array<CacheEntry, 2>& set = cache[hash >> (64 - 9)];
    for (const CacheEntry& entry : set) {
        if (entry.length == text.size() && entry.key.lo == key.lo && entry.key.hi == key.hi)
            return entry.atom;
    }
    const Atom atom = insert ? table().intern(text) : table().find(text);
    if (atom != kNoAtom) {
        set[1] = set[0];
        set[0] = {key, atom, static_cast<std::uint8_t>(text.size())};
    }
    return atom;
}

} // namespace

Atom internAtom(std::string_view text) {
    if (text.empty())
        return kEmptyAtom;
    if (text.size() > 16)
        return table().intern(text);
    return cachedAtom(text, true);
}

Atom findAtom(std::string_view text) {
    if (text.empty())
        return kEmptyAtom;
    if (text.size() > 16)
        return table().find(text);
    return cachedAtom(text, false);
}

} // namespace padwright::detail
