#include "spd_document.h"

#include "unicode.h"

#include <string>
#include <utility>
#include <vector>

namespace padwright {

SpdParseError::SpdParseError(Kind kind, std::string expected, std::int64_t at, std::string description)
    : kind_(kind), expected_(std::move(expected)), at_(at), description_(std::move(description)) {}

SpdParseError SpdParseError::unexpectedByte(std::string_view expected, std::int64_t at) {
    return {Kind::unexpectedByte, std::string(expected), at,
            "Expected '" + std::string(expected) + "' at byte offset " + std::to_string(at)};
}

SpdParseError SpdParseError::unterminated(std::string_view terminator, std::int64_t at) {
    return {Kind::unterminated, std::string(terminator), at,
            "Unterminated element, expected '" + std::string(terminator) + "' starting at byte offset " +
                std::to_string(at)};
}

SpdParseError SpdParseError::emptyDocument() { return {Kind::empty, {}, 0, "Empty document"}; }

SpdParseError SpdParseError::tooDeep(int limit, std::int64_t at) {
    return {Kind::tooDeep, {}, at,
            "Elements nested deeper than " + std::to_string(limit) + " levels at byte offset " + std::to_string(at)};
}

namespace {

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The reader's cursor over one file's bytes.
class ByteScanner {
public:
    explicit ByteScanner(std::string_view bytes) : bytes_(bytes) {}

    std::int64_t pos() const { return static_cast<std::int64_t>(pos_); }
    bool atEnd() const { return pos_ >= bytes_.size(); }
    char current() const { return bytes_[pos_]; }
    std::string_view rest() const { return bytes_.substr(pos_); }

    bool peek(std::string_view literal) const { return rest().starts_with(literal); }

    void expect(std::string_view literal) {
        if (!peek(literal))
            throw SpdParseError::unexpectedByte(literal, pos());
        pos_ += literal.size();
    }

    // The name runs up to the first "/" or ">"; the cursor stops on that byte.
    std::pair<std::string_view, bool> readTagName() {
        const std::size_t start = pos_;
        const std::size_t end = bytes_.find_first_of("/>", start);
        if (end == std::string_view::npos)
            throw SpdParseError::unterminated(">", static_cast<std::int64_t>(start));
        pos_ = end;
        return {bytes_.substr(start, end - start), bytes_[end] == '/'};
    }

    std::string_view skipWhitespace() {
        const std::size_t start = pos_;
        while (!atEnd() && isWhitespace(current()))
            ++pos_;
        return bytes_.substr(start, pos_ - start);
    }

    // The text up to the first occurrence of the closing tag, ignoring any markup in between.
    std::string_view readText(std::string_view closingTag) {
        const std::size_t start = pos_;
        const std::size_t end = bytes_.find(closingTag, start);
        if (end == std::string_view::npos)
            throw SpdParseError::unterminated(closingTag, static_cast<std::int64_t>(start));
        pos_ = end + closingTag.size();
        return bytes_.substr(start, end - start);
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// The text of raw bytes: the bytes themselves when they are valid UTF-8, else a repaired copy
// held in storage.
std::string_view decoded(std::string_view raw, std::string& storage) {
    if (unicode::isValidUtf8(raw))
        return raw;
    storage = unicode::repairUtf8(raw);
    return storage;
}

// Whitespace runs hold only ASCII bytes, so they need no decoding.
SpdNode parseElement(ByteScanner& in, std::string_view leadingWhitespace, int depth) {
    in.expect("<");
    if (depth > SpdDocument::kMaxDepth)
        throw SpdParseError::tooDeep(SpdDocument::kMaxDepth, in.pos() - 1);
    const auto [rawName, slash] = in.readTagName();
    std::string nameStorage;
    const std::string_view name = decoded(rawName, nameStorage);

    SpdNode node;
    node.setName(name);
    node.setLeadingWhitespace(leadingWhitespace);
    if (slash) {
        in.expect("/>");
        node.setSelfClosing();
        return node;
    }
    in.expect(">");

    std::string closingTag;
    closingTag.reserve(name.size() + 3);
    closingTag.append("</").append(name).append(">");
    std::string_view ws = in.skipWhitespace();
    if (in.peek(closingTag)) {
        in.expect(closingTag);
        node.setLeaf("");
        return node;
    }
    if (!in.atEnd() && in.current() == '<') {
        std::vector<SpdNode> children;
        for (;;) {
            children.push_back(parseElement(in, ws, depth + 1));
            ws = in.skipWhitespace();
            if (in.peek(closingTag)) {
                in.expect(closingTag);
                break;
            }
        }
        node.setContainer(std::move(children), ws);
        return node;
    }
    std::string textStorage;
    node.setLeaf(decoded(in.readText(closingTag), textStorage));
    return node;
}

} // namespace

SpdDocument SpdDocument::parse(std::string_view bytes) {
    if (bytes.empty())
        throw SpdParseError::emptyDocument();
    ByteScanner in(bytes);
    SpdDocument doc;
    doc.root = parseElement(in, "", 0);
    doc.trailingBytes = std::string(in.rest());
    doc.lineSeparator = std::string(detectLineSeparator(bytes));
    return doc;
}

std::string_view SpdDocument::detectLineSeparator(std::string_view bytes) noexcept {
    const std::size_t lf = bytes.find('\n');
    if (lf != std::string_view::npos && lf >= 1 && bytes[lf - 1] == '\r')
        return "\r\n";
    return "\n";
}

std::string SpdDocument::serialize() const {
    std::string out;
    root.write(0, lineSeparator, out);
    out += trailingBytes;
    return out;
}

} // namespace padwright
