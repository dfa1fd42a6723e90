/*
 * Checks, repairs, normalises, compares and case-maps UTF-8 text, leaving normalisation and the
 * Unicode case rules to ICU. The ICU paths convert to UTF-16, transform, and convert back to
 * UTF-8. Comparisons go from cheap to costly: equal bytes, then the NFC quick check, then full
 * normalisation. File name keys chain repair, NFC and case folding. No function keeps text between
 * calls.
 */
#include "unicode.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace padwright::unicode {

namespace {

// The instance belongs to ICU and must not be deleted.
const icu::Normalizer2& nfcInstance() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    assert(U_SUCCESS(status) && n && "ICU has no NFC data");
    return *n;
}

// True when the text is certainly in NFC, without normalising it.
bool quickIsNfc(std::string_view s) {
    if (isAscii(s))
        return true;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    // ICU may also answer no or maybe, as for a text with a combining acute U+0301. Both give
    // false, so false means only that the caller must normalise to find out.
    return nfcInstance().quickCheck(u, status) == UNORM_YES && U_SUCCESS(status);
}

std::u32string nfcScalars(std::string_view s) {
    if (isAscii(s))
        return std::u32string(s.begin(), s.end());
    return scalars(nfc(s));
}

} // namespace

namespace {

// The length of the leading run of ASCII bytes, eight at a time.
std::size_t asciiPrefix(std::string_view s) {
    // The mask tests the top bit of each of the eight bytes, so byte order does not matter. The
    // byte loop then finds the exact stop: with 10 bytes and the first non-ASCII one at 9, the
    // word loop ends at 8 and the byte loop at 9.
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
    return i;
}

} // namespace

bool isAscii(std::string_view s) { return asciiPrefix(s) == s.size(); }

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int64_t>(s.size());
    // An ASCII byte is a whole character, so decoding can begin after the prefix without splitting
    // a sequence.
    auto i = static_cast<int64_t>(asciiPrefix(s));
    while (i < length) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(p, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

std::string repairUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    // U+FFFD takes three bytes and may replace a single one, so the result can outgrow the input:
    // 61 FF 62 becomes 61 EF BF BD 62.
    out.reserve(bytes.size() + 8);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int64_t>(bytes.size());
    int64_t i = 0;
    while (i < length) {
        const int64_t start = i;
        UChar32 c;
        // U8_NEXT consumes a maximal ill-formed subsequence and reports it as a negative value.
        U8_NEXT(p, i, length, c);
        if (c < 0)
            appendUtf8(out, U'\uFFFD');
        else
            out.append(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
    return out;
}

std::string nfc(std::string_view s) {
    if (isAscii(s))
        return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    icu::UnicodeString normalised = nfcInstance().normalize(u, status);
    // On an ICU failure the input comes back unchanged.
    if (U_FAILURE(status))
        return std::string(s);
    std::string out;
    normalised.toUTF8String(out);
    return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    // Texts already in NFC are canonically equal only when their bytes are.
    if (quickIsNfc(a) && quickIsNfc(b))
        return false;
    // The bytes 65 CC 81 (e with U+0301) and C3 A9 (U+00E9) differ, but both normalise to C3 A9,
    // so they are equal.
    return nfc(a) == nfc(b);
}

int canonicalCompare(std::string_view a, std::string_view b) {
    if (a == b)
        return 0;
    // UTF-8 byte order is scalar-value order, so texts in NFC compare by their bytes.
    if (quickIsNfc(a) && quickIsNfc(b))
        return a < b ? -1 : 1;
    const std::u32string x = nfcScalars(a);
    const std::u32string y = nfcScalars(b);
    if (x == y)
        return 0;
    return x < y ? -1 : 1;
}

std::string lowercase(std::string_view s) {
    if (isAscii(s)) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    // The mapping can lengthen a text and leave it decomposed: U+0130 becomes i followed by
    // U+0307.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The lead byte marks the length and each further byte carries six bits. U+00E9 gives 0xC0 | 3 =
// C3, then 0x80 | 0x29 = A9. The caller must pass a scalar value, which isScalar can test.
void appendUtf8(std::string& out, char32_t scalar) {
    const auto c = static_cast<uint32_t>(scalar);
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u32string scalars(std::string_view s) {
    std::u32string out;
    // A scalar takes at least one byte, so the byte count is an upper bound.
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int64_t>(s.size());
    int64_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(p, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

} // namespace padwright::unicode

namespace padwright::unicode {

std::string caseFold(std::string_view s, bool turkic) {
    if (isAscii(s) && !turkic)
        return lowercase(s);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    // Folding can undo NFC, so the result is normalised after it; if that fails, the folded text
    // is returned as it is.
    icu::UnicodeString normalised = nfcInstance().normalize(u, status);
    std::string out;
    (U_SUCCESS(status) ? normalised : u).toUTF8String(out);
    return out;
}

std::string fileNameKey(std::string_view name) {
    if (isAscii(name))
        return lowercase(name);
    // Repair comes first because nfc expects valid UTF-8. Names ending in FF and in FE both end in
    // U+FFFD afterwards and so share a key.
    if (!isValidUtf8(name))
        return caseFold(nfc(repairUtf8(name)));
    return caseFold(nfc(name));
}

bool defaultLocaleIsTurkic() {
    const std::string_view language = icu::Locale::getDefault().getLanguage();
    return language == "tr" || language == "az";
}

bool startsWithGraphemeExtender(std::string_view s) {
    // No ASCII character is a grapheme extender, so the first byte alone settles that case.
    if (s.empty() || static_cast<unsigned char>(s[0]) < 0x80)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(p, i, static_cast<int32_t>(s.size()), c);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
}

} // namespace padwright::unicode
