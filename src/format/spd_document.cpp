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

SpdParseError SpdParseError::closingTagInText(std::string_view closingTag, std::int64_t at) {
    return {Kind::closingTagInText, std::string(closingTag), at,
            "Invalid UTF-8 in the text starting at byte offset " + std::to_string(at) + " reads as its closing tag '" +
                std::string(closingTag) + "'"};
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

    void expect(char c) {
        if (atEnd() || current() != c)
            throw SpdParseError::unexpectedByte(std::string_view(&c, 1), pos());
        ++pos_;
    }

    // The name runs up to the first "/" or ">"; the cursor stops on that byte.
    std::pair<std::string_view, bool> readTagName() {
        const std::size_t start = pos_;
        std::size_t end = start;
        while (end < bytes_.size() && bytes_[end] != '/' && bytes_[end] != '>')
            ++end;
        if (end == bytes_.size())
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

    // True, and the cursor past it, when the bytes at the cursor are "</" + name + ">".
    bool atClosingTag(std::string_view name) {
        if (!isClosingTagAt(pos_, name))
            return false;
        pos_ += name.size() + 3;
        return true;
    }

    // The text up to the first occurrence of the closing tag, ignoring any markup in between.
    std::string_view readText(std::string_view name) {
        const std::size_t start = pos_;
        for (std::size_t at = start;; ++at) {
            at = bytes_.find('<', at);
            if (at == std::string_view::npos)
                throw SpdParseError::unterminated("</" + std::string(name) + ">", static_cast<std::int64_t>(start));
            if (isClosingTagAt(at, name)) {
                pos_ = at + name.size() + 3;
                return bytes_.substr(start, at - start);
            }
        }
    }

private:
    bool isClosingTagAt(std::size_t at, std::string_view name) const {
        if (bytes_.size() - at < name.size() + 3 || bytes_[at] != '<' || bytes_[at + 1] != '/' ||
            bytes_[at + 2 + name.size()] != '>')
            return false;
        // Names are short: a plain loop beats a library call.
        const char* p = bytes_.data() + at + 2;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (p[i] != name[i])
                return false;
        }
        return true;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// True when the text is short and plain ASCII, which needs no decoding; checked inline since
// nearly every name and value on a card is.
bool isShortAscii(std::string_view text) {
    if (text.size() > 32)
        return false;
    unsigned char bits = 0;
    for (char c : text)
        bits |= static_cast<unsigned char>(c);
    return bits < 0x80;
}

// The text of raw bytes: the bytes themselves when they are valid UTF-8, else a repaired copy
// held in storage.
std::string_view decoded(std::string_view raw, std::string& storage) {
    if (isShortAscii(raw) || unicode::isValidUtf8(raw))
        return raw;
    storage = unicode::repairUtf8(raw);
    return storage;
}

// The recursive reader. Every element is built in place on one scratch stack shared by all
// levels; a container's children, which follow it on the stack, are moved into an exactly sized
// list when it closes, so a container costs one list allocation however many children it has.
// Elements are addressed by their index, since the stack grows while children are read.
class Reader {
public:
    explicit Reader(ByteScanner& in) : in_(in) {}

    SpdNode parseRoot() {
        parseElement("", 0);
        return std::move(scratch_.front());
    }

private:
    // Whitespace runs hold only ASCII bytes, so they need no decoding.
    void parseElement(std::string_view leadingWhitespace, int depth) {
        in_.expect('<');
        if (depth > SpdDocument::kMaxDepth)
            throw SpdParseError::tooDeep(SpdDocument::kMaxDepth, in_.pos() - 1);
        const auto [rawName, slash] = in_.readTagName();
        std::string nameStorage;
        const std::string_view name = decoded(rawName, nameStorage);

        const std::size_t self = scratch_.size();
        SpdNode& node = scratch_.emplace_back();
        node.setName(name);
        node.setLeadingWhitespace(leadingWhitespace);
        if (slash) {
            in_.expect("/>");
            node.setSelfClosing();
            return;
        }
        in_.expect('>');

        std::string_view ws = in_.skipWhitespace();
        if (in_.atClosingTag(name))
            return; // an empty leaf, as built
        if (!in_.atEnd() && in_.current() == '<') {
            for (;;) {
                parseElement(ws, depth + 1);
                ws = in_.skipWhitespace();
                if (in_.atClosingTag(name))
                    break;
            }
            const auto first = scratch_.begin() + static_cast<std::ptrdiff_t>(self + 1);
            std::vector<SpdNode> children(std::make_move_iterator(first), std::make_move_iterator(scratch_.end()));
            scratch_.resize(self + 1);
            scratch_[self].setContainer(std::move(children), ws);
            return;
        }
        const std::int64_t textStart = in_.pos();
        std::string textStorage;
        const std::string_view text = decoded(in_.readText(name), textStorage);
        // Replacing invalid UTF-8 can spell the closing tag inside the text when the name holds
        // U+FFFD; written back, such a text would end its element early, so it is refused.
        if (!textStorage.empty()) {
            const std::string closingTag = "</" + std::string(name) + ">";
            if (text.find(closingTag) != std::string_view::npos)
                throw SpdParseError::closingTagInText(closingTag, textStart);
        }
        node.setLeaf(text);
    }

    ByteScanner& in_;
    std::vector<SpdNode> scratch_;
};

} // namespace

SpdDocument SpdDocument::parse(std::string_view bytes) {
    if (bytes.empty())
        throw SpdParseError::emptyDocument();
    ByteScanner in(bytes);
    SpdDocument doc;
    Reader reader(in);
    doc.root = reader.parseRoot();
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
