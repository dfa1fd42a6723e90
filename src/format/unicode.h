#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The one place where card texts are decoded, compared and case-mapped. Texts are UTF-8 in
// std::string; every function has an ASCII fast path so the common case never touches ICU.
namespace padwright::unicode {

// True when every byte is below 0x80.
bool isAscii(std::string_view s);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view s);

// Decodes UTF-8 with repair: every maximal ill-formed subsequence becomes U+FFFD.
std::string repairUtf8(std::string_view bytes);

// The canonical composition (NFC) of a valid UTF-8 text.
std::string nfc(std::string_view s);

// Canonical equivalence; equal bytes compare equal without normalising.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Orders by Unicode scalar values after NFC; canonically equivalent texts compare equal.
// Returns <0, 0 or >0.
int canonicalCompare(std::string_view a, std::string_view b);

// The Unicode default full lower-case mapping, independent of any locale.
std::string lowercase(std::string_view s);

// True for a Unicode scalar value: 1…0x10FFFF outside the surrogates (0 is a scalar, but callers
// that stop at 0 check it themselves).
constexpr bool isScalar(std::int64_t code) {
    return code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

// Appends the UTF-8 encoding of a scalar value.
void appendUtf8(std::string& out, char32_t scalar);

// Splits valid UTF-8 into scalar values (invalid sequences read as U+FFFD).
std::u32string scalars(std::string_view s);

} // namespace padwright::unicode

namespace padwright::unicode {

// Full case folding in NFC, for matching without regard to case. With turkic the dotted and
// dotless i fold as Turkish and Azerbaijani write them.
std::string caseFold(std::string_view s, bool turkic = false);

// The key under which two file names are the same name on the card: NFC, then full case
// folding. Bytes that are not UTF-8 are repaired first (so such names may share a key).
std::string fileNameKey(std::string_view name);

// True when the user's locale folds the letter i the Turkish way.
bool defaultLocaleIsTurkic();

// True when the scalar value at the start of the valid UTF-8 text extends the character before
// it (a combining mark, a joiner): a match must not end just before it.
bool startsWithGraphemeExtender(std::string_view s);

} // namespace padwright::unicode
