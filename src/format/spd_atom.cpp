#include "spd_atom.h"

#include <array>
#include <atomic>
#include <cassert>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace padwright::detail {

namespace {

constexpr std::size_t kChunkBits = kAtomChunkBits;
constexpr std::size_t kChunkSize = kAtomChunkSize;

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
        if (count_ == kMaxAtoms)
            return kNoAtom;
        return insertLocked(text);
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    Atom insertLocked(std::string_view text) {
        assert(text.size() <= kMaxAtomLength && "only short texts get atoms");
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
    std::size_t blockUsed_ = 0;
};

AtomTable& table() {
    // Never destroyed: nodes in static storage may still name atoms during exit.
    static AtomTable* instance = new AtomTable;
    return *instance;
}

} // namespace

std::atomic<const std::string_view*> gAtomChunks[kAtomChunkCount] = {gFirstChunk};
thread_local constinit AtomCacheSet tAtomCache[std::size_t{1} << kAtomCacheBits] = {};

namespace {

// Asks the shared table for a short text's atom after a cache miss (adding the text when insert
// is true) and caches what it finds.
// Returns kNoAtom (a plain value, not an optional, which compiles to slower code here) when the
// text has none and insert is false.
Atom missedAtom(std::string_view text, ShortKey key, bool insert) {
    const Atom atom = insert ? table().intern(text) : table().find(text);
    if (atom != kNoAtom) {
        AtomCacheSet& set = atomCacheSet(key, text.size());
        set[1] = set[0];
        set[0] = {key, atom, static_cast<std::uint8_t>(text.size())};
    }
    return atom;
}

} // namespace

Atom internShortAtom(std::string_view text, ShortKey key) { return missedAtom(text, key, true); }

Atom internAtom(std::string_view text) {
    if (text.empty())
        return kEmptyAtom;
    if (text.size() > kMaxAtomLength)
        return kNoAtom;
    if (text.size() > 16)
        return table().intern(text);
    return internAtom(text, shortKey(text));
}

Atom findAtom(std::string_view text) {
    if (text.empty())
        return kEmptyAtom;
    if (text.size() > kMaxAtomLength)
        return kNoAtom;
    if (text.size() > 16)
        return table().find(text);
    const ShortKey key = shortKey(text);
    const Atom cached = cachedAtom(key, text.size());
    return cached != kNoAtom ? cached : missedAtom(text, key, false);
}

std::size_t atomCount() { return table().count(); }

} // namespace padwright::detail
