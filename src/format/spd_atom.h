#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Element names and whitespace runs come from a tiny vocabulary ("PadPrm", "WvLevel", CR LF and
// two TABs, …), so each distinct one is stored once for the whole process and nodes hold a
// 4-byte number instead. The table only grows: it holds what the files read so far contained,
// which stays small next to the files themselves.
namespace padwright::detail {

using Atom = std::uint32_t;

// The empty text.
inline constexpr Atom kEmptyAtom = 0;

// The atom of a text; equal texts (byte for byte) get the same atom. Safe from any thread.
Atom internAtom(std::string_view text);

// What findAtom returns for a text that has no atom.
inline constexpr Atom kNoAtom = 0xFFFFFFFF;

// The atom of a text if it has one, else kNoAtom: a text without an atom is the name of no
// element.
Atom findAtom(std::string_view text);

// Atoms live in fixed chunks that never move, so reading an atom's text takes no lock. The
// first chunk is static, so the empty atom reads before anything was interned.
inline constexpr std::size_t kAtomChunkBits = 12;
inline constexpr std::size_t kAtomChunkSize = std::size_t{1} << kAtomChunkBits;
inline constexpr std::size_t kAtomChunkCount = std::size_t{1} << 16;
extern std::atomic<const std::string_view*> gAtomChunks[kAtomChunkCount];

// The text of an atom. The view stays valid for the rest of the process. Safe from any thread
// that received the atom.
inline std::string_view atomText(Atom atom) noexcept {
    return gAtomChunks[atom >> kAtomChunkBits].load(std::memory_order_acquire)[atom & (kAtomChunkSize - 1)];
}

} // namespace padwright::detail
