// Fuzzes the card-file reader and writer. Any input either fails with SpdParseError or reads into
// a document that, written out and read again, gives an equal tree with the same trailing bytes
// and writes the same bytes a second time. The first writing may differ from the input only where
// the reader drops whitespace or repairs invalid UTF-8, and the line separator only where the
// whitespace it dropped held the file's first line end.
#include "format/spd_document.h"
#include "format/unicode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using padwright::SpdDocument;
using padwright::SpdParseError;

void check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True when written is original with some whitespace bytes deleted and nothing else changed.
// Matching each byte as early as possible is exact here: a skipped byte equal to the next
// written one is whitespace, so the match can always move to it.
bool dropsOnlyWhitespace(std::string_view original, std::string_view written) {
    std::size_t w = 0;
    for (const char c : original) {
        if (w < written.size() && written[w] == c)
            ++w;
        else if (!isWhitespace(c))
            return false;
    }
    return w == written.size();
}

// The reader drops whitespace in two places only: at the start of a leaf's text, and a body that
// holds nothing but whitespace. Either run begins right after the ">" of an opening tag and ends
// where the text or the element's closing tag begins; it never ends between a CR and an LF, so
// the separator can change only when the file's first LF lies inside such a run. This checks the
// bytes around that LF for the shape of one (a necessary condition, without parsing again).
bool firstLineEndMayBeDropped(std::string_view bytes) {
    const std::size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos)
        return false;
    std::size_t begin = lf;
    while (begin > 0 && isWhitespace(bytes[begin - 1]))
        --begin;
    std::size_t end = lf;
    while (end < bytes.size() && isWhitespace(bytes[end]))
        ++end;
    const bool afterOpeningTag = begin >= 1 && bytes[begin - 1] == '>' && !(begin >= 2 && bytes[begin - 2] == '/');
    const bool beforeTextOrClosingTag =
        end < bytes.size() && (bytes[end] != '<' || (end + 1 < bytes.size() && bytes[end + 1] == '/'));
    return afterOpeningTag && beforeTextOrClosingTag;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    SpdDocument first;
    try {
        first = SpdDocument::parse(input);
    } catch (const SpdParseError& e) {
        check(e.at() >= 0 && static_cast<std::size_t>(e.at()) <= size, "error offset outside the file");
        check(!e.description().empty(), "error without a text");
        return 0;
    }
    check(first.root.leadingWhitespace() == std::string_view(), "root without empty leading whitespace");
    check(first.lineSeparator == SpdDocument::detectLineSeparator(input), "separator not from the file");
    check(input.ends_with(first.trailingBytes), "trailing bytes not the end of the file");

    const std::string written = first.serialize();
    check(written.ends_with(first.trailingBytes), "trailing bytes not written last");
    const std::size_t inputRoot = size - first.trailingBytes.size();
    const std::size_t writtenRoot = written.size() - first.trailingBytes.size();
    const std::string repaired = padwright::unicode::repairUtf8(input.substr(0, inputRoot));
    check(dropsOnlyWhitespace(repaired, std::string_view(written).substr(0, writtenRoot)),
          "writing changed more than dropped whitespace and repaired UTF-8");

    SpdDocument second;
    try {
        second = SpdDocument::parse(written);
    } catch (const SpdParseError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        check(false, "written document does not read");
    }
    check(second.root == first.root, "tree read back differs");
    check(second.trailingBytes == first.trailingBytes, "trailing bytes read back differ");
    check(second.lineSeparator == first.lineSeparator || firstLineEndMayBeDropped(input),
          "line separator read back differs although the first line end was kept");
    check(second.serialize() == written, "second writing differs from the first");
    return 0;
}
