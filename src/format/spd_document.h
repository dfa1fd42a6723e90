#pragma once

#include "spd_node.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace padwright {

// Why a card file could not be read. Offsets are 0-based byte indexes into the file.
class SpdParseError : public std::exception {
public:
    enum class Kind { unexpectedByte, unterminated, empty, tooDeep, closingTagInText };

    static SpdParseError unexpectedByte(std::string_view expected, std::int64_t at);
    static SpdParseError unterminated(std::string_view terminator, std::int64_t at);
    static SpdParseError emptyDocument();
    static SpdParseError tooDeep(int limit, std::int64_t at);
    // A text whose invalid UTF-8, once replaced, spells its own element's closing tag.
    static SpdParseError closingTagInText(std::string_view closingTag, std::int64_t at);

    Kind kind() const noexcept { return kind_; }
    // The expected text (unexpectedByte), terminator (unterminated) or closing tag
    // (closingTagInText); empty otherwise.
    const std::string& expected() const noexcept { return expected_; }
    // The same text, by its name in the unterminated case.
    const std::string& terminator() const noexcept { return expected_; }
    std::int64_t at() const noexcept { return at_; }
    // The text shown to the user; it never names the file.
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    SpdParseError(Kind kind, std::string expected, std::int64_t at, std::string description);

    Kind kind_;
    std::string expected_;
    std::int64_t at_ = 0;
    std::string description_;
};

// A parsed card file: its root element, the line separator detected from its first line end,
// and every byte after the root, kept raw.
struct SpdDocument {
    SpdNode root;
    std::string lineSeparator = "\n";
    std::string trailingBytes;

    // Nesting deeper than this is refused: card files nest three levels.
    static constexpr int kMaxDepth = 256;

    // Reads a file's bytes; throws SpdParseError.
    static SpdDocument parse(std::string_view bytes);
    // "\r\n" when the first LF is preceded by CR, "\n" otherwise.
    static std::string_view detectLineSeparator(std::string_view bytes) noexcept;

    // The file's bytes: the root at depth 0, then the trailing bytes.
    std::string serialize() const;

    friend bool operator==(const SpdDocument&, const SpdDocument&) = default;
};

} // namespace padwright
