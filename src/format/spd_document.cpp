#include "spd_document.h"

#include "unicode.h"

#include <bit>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <cstring>
#include <memory>
#include <new>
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

#if defined(__GNUC__)
#define PADWRIGHT_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define PADWRIGHT_ALWAYS_INLINE inline
#endif

namespace {

static_assert(std::endian::native == std::endian::little, "the scanners read bytes in words, lowest first");

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t load64(const char* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

std::uint32_t load32(const char* p) noexcept {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The high bit of every byte of w that equals c. Only the lowest flagged byte is exact (a borrow
// can flag a byte above it), which is all the scanners use.
std::uint64_t bytesEqual(std::uint64_t w, char c) noexcept {
    const std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHighBits;
}

// The bits of w below the lowest flagged byte of a non-zero mask.
std::uint64_t below(std::uint64_t w, std::uint64_t mask) noexcept { return w & ((mask & (0 - mask)) - 1); }

// The bytes of a word below the lowest flagged byte of a non-zero mask.
std::uint64_t bytesBelow(std::uint64_t mask) noexcept { return ((mask & (0 - mask)) >> 7) - 1; }

// The bytes of a word that end a name, "/" or ">".
std::uint64_t nameEnds(std::uint64_t w) noexcept { return bytesEqual(w, '/') | bytesEqual(w, '>'); }

std::size_t firstFlagged(std::uint64_t mask) noexcept { return static_cast<std::size_t>(std::countr_zero(mask)) >> 3; }

// The high bit of every byte of w that is whitespace; exact for every byte.
std::uint64_t whitespaceBytes(std::uint64_t w) noexcept {
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
    const auto zero = [](std::uint64_t x) { return ~(((x & kLow) + kLow) | x) & kHighBits; };
    return zero(w ^ (kOnes * ' ')) | zero(w ^ (kOnes * '\t')) | zero(w ^ (kOnes * '\n')) | zero(w ^ (kOnes * '\r'));
}

bool isWhitespace(char c) noexcept {
    constexpr std::uint64_t kSet = (1ULL << ' ') | (1ULL << '\t') | (1ULL << '\n') | (1ULL << '\r');
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((kSet >> u) & 1) != 0;
}

// True when the n bytes at a and b are equal. Names are short: a few overlapping word compares,
// which never read outside either run, beat a library call.
bool sameBytes(const char* a, const char* b, std::size_t n) noexcept {
    if (n >= 8) {
        if (n > 16)
            return std::memcmp(a, b, n) == 0;
        return load64(a) == load64(b) && load64(a + n - 8) == load64(b + n - 8);
    }
    if (n >= 4)
        return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

} // namespace

namespace detail {

// The name that followed an atom last time on this thread, by the atom's low bits: siblings come
// in the same order in every file of a kind, so the name after a sibling (or the first child of a
// container) is nearly always the one seen there before, and matching its key saves the hash and
// the lookup of the atom cache.
struct NextName {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    Atom atom = kEmptyAtom;
    std::uint8_t length = 0; // 0: unused, as the names looked up here have 1 to 15 bytes
};
constexpr std::size_t kNextNameSize = 512;
thread_local constinit NextName tNextName[kNextNameSize];

// The recursive reader over one file's bytes; its cursor is pos_. Every element is built in place
// on one scratch stack shared by all levels. When a container closes, its children, which follow
// it on the stack, move into an exactly sized list by their bytes, so a container costs one list
// allocation however many children it has, and moving a child costs no per-node work. Elements
// are addressed by their index, since the stack grows while children are read.
class SpdReader {
public:
    explicit SpdReader(std::string_view bytes) : begin_(bytes.data()), end_(bytes.data() + bytes.size()), pos_(begin_) {}
    SpdReader(const SpdReader&) = delete;
    SpdReader& operator=(const SpdReader&) = delete;

    // After a failure the stack still owns what it built.
    ~SpdReader() {
        for (std::size_t i = 0; i < size_; ++i)
            node(i).~SpdNode();
    }

    SpdNode parseRoot() {
        readElement(kEmptyAtom, kEmptyAtom, 0);
        if (!localTexts_.empty()) [[unlikely]]
            spellLocalTexts(node(0));
        return std::move(node(0));
    }

    std::string_view rest() const noexcept { return {pos_, static_cast<std::size_t>(end_ - pos_)}; }

private:
    // Raw room for one node on the stack.
    struct alignas(SpdNode) Slot {
        unsigned char bytes[sizeof(SpdNode)];
    };

    std::int64_t offset(const char* p) const noexcept { return p - begin_; }
    SpdNode& node(std::size_t i) noexcept { return *std::launder(reinterpret_cast<SpdNode*>(slots_[i].bytes)); }

    // Doubles the stack; the nodes move as bytes.
    void grow() {
        auto bigger = std::make_unique<Slot[]>(2 * capacity_);
        std::memcpy(static_cast<void*>(bigger.get()), slots_, size_ * sizeof(Slot));
        heapSlots_ = std::move(bigger);
        slots_ = heapSlots_.get();
        capacity_ *= 2;
    }

    // A new empty leaf on top of the stack; returns its index.
    std::size_t pushNode(Atom name, Atom leading) {
        if (size_ == capacity_)
            grow();
        new (slots_[size_].bytes) SpdNode(name, leading);
        return size_++;
    }

    // The first "/" or ">" at or after p, or end_; the high bits of the bytes before it are
    // gathered in bits.
    const char* findNameEnd(const char* p, std::uint64_t& bits) const noexcept {
        for (; end_ - p >= 8; p += 8) {
            const std::uint64_t w = load64(p);
            const std::uint64_t m = nameEnds(w);
            if (m != 0) {
                bits |= below(w, m);
                return p + firstFlagged(m);
            }
            bits |= w;
        }
        for (; p < end_ && *p != '/' && *p != '>'; ++p)
            bits |= static_cast<unsigned char>(*p);
        return p;
    }

    // An element's closing tag, "</" + name + ">". For a name of 1 to 15 ASCII bytes the bytes
    // after "</" are also held as two masked words, which readName takes from the words it
    // scanned (the name and the ">" after it), so a match is a few word compares.
    struct ClosingTag {
        std::string_view name;
        std::uint64_t lo = 0, hi = 0;
        std::uint64_t loMask = 0, hiMask = 0;
        bool words = false;
    };

    // findNameEnd, which for a name of 1 to 15 bytes also gives its key for the atom cache and
    // the words of its closing tag from the words it read (else the key stays zero).
    PADWRIGHT_ALWAYS_INLINE const char* readName(const char* p, std::uint64_t& bits, ShortKey& key,
                                                 ClosingTag& tag) const noexcept {
        if (end_ - p < 16)
            return findNameEnd(p, bits);
        // Both words are read at once and the result picked without branches, since names of
        // under and over 8 bytes alternate unpredictably.
        const std::uint64_t w0 = load64(p);
        const std::uint64_t w1 = load64(p + 8);
        const std::uint64_t m0 = nameEnds(w0);
        const std::uint64_t m1 = nameEnds(w1);
        if ((m0 | m1) != 0) {
            const bool inFirst = m0 != 0;
            const std::uint64_t m = inFirst ? m0 : m1;
            const std::uint64_t keep = bytesBelow(m);
            key.lo = inFirst ? w0 & keep : w0;
            key.hi = inFirst ? 0 : w1 & keep;
            // The bytes up to and including the one that ends the name; all ones when it is the
            // last byte of its word, as the shift then wraps to zero.
            const std::uint64_t upTo = (((m & (0 - m)) >> 7) << 8) - 1;
            tag.lo = inFirst ? w0 & upTo : w0;
            tag.loMask = inFirst ? upTo : ~std::uint64_t{0};
            tag.hi = inFirst ? 0 : w1 & upTo;
            tag.hiMask = inFirst ? 0 : upTo;
            bits = (inFirst ? 0 : w0) | below(inFirst ? w0 : w1, m);
            return p + (inFirst ? 0 : 8) + firstFlagged(m);
        }
        bits = w0 | w1;
        return findNameEnd(p + 16, bits);
    }

    // The first "<" at or after p, or end_; the high bits of the bytes before it are gathered
    // in bits.
    const char* findLess(const char* p, std::uint64_t& bits) const noexcept {
        for (; end_ - p >= 8; p += 8) {
            const std::uint64_t w = load64(p);
            const std::uint64_t m = bytesEqual(w, '<');
            if (m != 0) {
                bits |= below(w, m);
                return p + firstFlagged(m);
            }
            bits |= w;
        }
        for (; p < end_ && *p != '<'; ++p)
            bits |= static_cast<unsigned char>(*p);
        return p;
    }

    // True when the bytes at p are the closing tag.
    bool isClosingTagAt(const char* p, const ClosingTag& tag) const noexcept {
        const std::size_t n = tag.name.size();
        if (tag.words && end_ - p >= 18) {
            std::uint16_t open;
            std::memcpy(&open, p, sizeof open);
            return open == ('<' | ('/' << 8)) && (load64(p + 2) & tag.loMask) == tag.lo &&
                   (load64(p + 10) & tag.hiMask) == tag.hi;
        }
        return static_cast<std::size_t>(end_ - p) >= n + 3 && p[0] == '<' && p[1] == '/' && p[2 + n] == '>' &&
               sameBytes(p + 2, tag.name.data(), n);
    }

    bool atClosingTag(const ClosingTag& tag) noexcept {
        if (!isClosingTagAt(pos_, tag))
            return false;
        pos_ += tag.name.size() + 3;
        return true;
    }

    // Skips whitespace, a word at a time while 8 bytes remain.
    std::string_view skipWhitespace() noexcept {
        const char* start = pos_;
        // Most runs are empty: a leaf's text follows its opening tag at once.
        if (pos_ == end_ || !isWhitespace(*pos_))
            return {start, 0};
        for (; end_ - pos_ >= 8; pos_ += 8) {
            const std::uint64_t other = ~whitespaceBytes(load64(pos_)) & kHighBits;
            if (other != 0) {
                pos_ += firstFlagged(other);
                return {start, static_cast<std::size_t>(pos_ - start)};
            }
        }
        while (pos_ < end_ && isWhitespace(*pos_))
            ++pos_;
        return {start, static_cast<std::size_t>(pos_ - start)};
    }

    // The atom of a leading whitespace. Runs of one length are nearly always the same bytes in
    // one file (the indentation of one level), so the last atom of each short length is kept.
    Atom whitespaceAtom(std::string_view ws) {
        if (ws.size() > 8)
            return atomOrLocal(internAtom(ws), ws);
        // The key is built in a register: bytes stored one by one and read back as a word would
        // stall the load.
        std::uint64_t key = 0;
        if (end_ - ws.data() >= 8) {
            key = ws.empty() ? 0 : load64(ws.data()) & (~std::uint64_t{0} >> (64 - 8 * ws.size()));
        } else {
            for (std::size_t i = 0; i < ws.size(); ++i)
                key |= std::uint64_t{static_cast<unsigned char>(ws[i])} << (8 * i);
        }
        LastWhitespace& last = lastWhitespace_[ws.size()];
        if (last.key != key)
            last = {key, atomOrLocal(internAtom(ws), ws)};
        return last.atom;
    }

    // The text before the first closing tag of name at or after pos_, with its bytes all below
    // 0x80 in ascii; the cursor moves past that tag.
    PADWRIGHT_ALWAYS_INLINE std::string_view readText(const ClosingTag& tag, bool& ascii) {
        const std::string_view name = tag.name;
        const char* start = pos_;
        std::uint64_t bits = 0;
        for (const char* at = findLess(start, bits);; at = findLess(at + 1, bits)) {
            if (at == end_)
                throw SpdParseError::unterminated("</" + std::string(name) + ">", offset(start));
            if (isClosingTagAt(at, tag)) {
                pos_ = at + name.size() + 3;
                ascii = (bits & kHighBits) == 0;
                return {start, static_cast<std::size_t>(at - start)};
            }
        }
    }

    // Reads the element at the cursor onto the stack and returns its name's atom; previous is
    // the atom of the sibling before it, or of its container for a first child. Inline in the loop over a container's children, so a
    // leaf costs no call; only a nested container recurses.
    PADWRIGHT_ALWAYS_INLINE Atom readElement(Atom previous, Atom leading, int depth) {
        if (pos_ == end_ || *pos_ != '<')
            throw SpdParseError::unexpectedByte("<", offset(pos_));
        if (depth > SpdDocument::kMaxDepth)
            throw SpdParseError::tooDeep(SpdDocument::kMaxDepth, offset(pos_));
        const char* nameStart = pos_ + 1;
        std::uint64_t bits = 0;
        ShortKey key;
        ClosingTag closingTag;
        const char* nameEnd = readName(nameStart, bits, key, closingTag);
        if (nameEnd == end_)
            throw SpdParseError::unterminated(">", offset(nameStart));
        const std::string_view rawName(nameStart, static_cast<std::size_t>(nameEnd - nameStart));
        const bool asciiName = (bits & kHighBits) == 0;
        const bool keyed = asciiName && key.lo != 0; // names of 1 to 15 ASCII bytes, as read
        std::string_view name = rawName;
        Atom atom;
        if (keyed) {
            NextName& guess = tNextName[previous & (kNextNameSize - 1)];
            if (guess.lo == key.lo && guess.hi == key.hi && guess.length == rawName.size()) {
                atom = guess.atom;
            } else {
                atom = internAtom(name, key);
                if (atom != kNoAtom) [[likely]]
                    guess = {key.lo, key.hi, atom, static_cast<std::uint8_t>(rawName.size())};
                else
                    atom = localAtom(rawName);
            }
        } else {
            // The atom's text is the name as decoded, and lives as long as the parse at least.
            atom = nameAtomSlowly(rawName, asciiName);
            name = textOf(atom);
        }
        const std::size_t self = pushNode(atom, leading);
        closingTag.name = name;
        closingTag.words = keyed;
        pos_ = nameEnd;
        if (*pos_ == '/') {
            if (end_ - pos_ < 2 || pos_[1] != '>')
                throw SpdParseError::unexpectedByte("/>", offset(pos_));
            pos_ += 2;
            node(self).kind_.content = SpdNode::Content::selfClosing;
            return atom;
        }
        ++pos_; // the ">"

        std::string_view ws = skipWhitespace();
        if (atClosingTag(closingTag))
            return atom; // an empty leaf, as built
        if (pos_ != end_ && *pos_ == '<') {
            readChildren(self, atom, closingTag, ws, depth);
            return atom;
        }
        const char* textStart = pos_;
        bool ascii = false;
        const std::string_view raw = readText(closingTag, ascii);
        if (!ascii && !unicode::isValidUtf8(raw)) {
            setRepairedText(node(self), raw, name, offset(textStart));
            return atom;
        }
        // The node was built as an empty leaf, whose text holds nothing to release.
        SpdText* text = &node(self).body_.text;
        if (raw.size() < 16 && end_ - raw.data() >= 16)
            new (text) SpdText(SpdText::fromPadded(raw.data(), raw.size()));
        else
            new (text) SpdText(raw);
        return atom;
    }

    // Reads the children of the container at self, named by atom, the first preceded by ws, and
    // its closing tag.
    void readChildren(std::size_t self, Atom atom, const ClosingTag& closingTag, std::string_view ws, int depth) {
        // Siblings are nearly always indented alike, so the run before the first child is tried
        // first on the others, as one masked word followed by a byte that is no whitespace.
        Atom leading = whitespaceAtom(ws);
        const Atom guessAtom = leading;
        const std::size_t guessSize = ws.size();
        const bool guessing = guessSize - 1 < 7 && end_ - ws.data() >= 8;
        const std::uint64_t guessMask = (std::uint64_t{1} << (8 * (guessSize & 7))) - 1;
        const std::uint64_t guessKey = guessing ? load64(ws.data()) & guessMask : 0;
        Atom previous = atom;
        for (;;) {
            previous = readElement(previous, leading, depth + 1);
            if (guessing && end_ - pos_ >= 8 && (load64(pos_) & guessMask) == guessKey &&
                !isWhitespace(pos_[guessSize])) {
                ws = {pos_, guessSize};
                pos_ += guessSize;
                if (atClosingTag(closingTag))
                    break;
                leading = guessAtom;
                continue;
            }
            ws = skipWhitespace();
            if (atClosingTag(closingTag))
                break;
            leading = whitespaceAtom(ws);
        }
        node(self).adoptRelocated(&node(self + 1), size_ - self - 1, ws);
        size_ = self + 1; // the children's bytes now belong to the list
    }

    // The atom of a name that is not short plain ASCII: the name decoded with repair.
    Atom nameAtomSlowly(std::string_view raw, bool ascii) {
        if (ascii || unicode::isValidUtf8(raw))
            return atomOrLocal(internAtom(raw), raw);
        const std::string repaired = unicode::repairUtf8(raw);
        return atomOrLocal(internAtom(repaired), repaired);
    }

    // --- texts without an atom ---
    // A name or whitespace run that the atom table refuses gets a number of this reader's own
    // while the file is read, so reading an element costs nothing more for it; once the whole
    // tree is read, the nodes that carry such numbers get their texts spelled out.

    static constexpr Atom kFirstLocal = 0x80000000;
    static_assert(kMaxAtoms < kFirstLocal, "local numbers never meet atoms");

    static bool isLocal(std::uint64_t atom) noexcept { return atom >= kFirstLocal && atom < SpdNode::kSpelledAtom; }

    Atom atomOrLocal(Atom atom, std::string_view text) { return atom != kNoAtom ? atom : localAtom(text); }

    // The local number of a text; equal texts share one.
    Atom localAtom(std::string_view text) {
        if (auto it = localIndex_.find(text); it != localIndex_.end())
            return it->second;
        if (localTexts_.size() >= SpdNode::kSpelledAtom - kFirstLocal)
            throw std::length_error("too many distinct element names in one file");
        const std::string& stored = *localTexts_.emplace_back(std::make_unique<std::string>(text));
        const auto atom = static_cast<Atom>(kFirstLocal + localTexts_.size() - 1);
        localIndex_.emplace(stored, atom);
        return atom;
    }

    // The text of an atom or a local number.
    std::string_view textOf(Atom atom) const noexcept {
        return isLocal(atom) ? std::string_view(*localTexts_[atom - kFirstLocal]) : atomText(atom);
    }

    // Gives every node of the tree that carries a local number its texts.
    void spellLocalTexts(SpdNode& n) {
        const bool localName = isLocal(n.name_);
        if (localName || isLocal(n.leading_)) {
            const std::string_view ws = textOf(static_cast<Atom>(n.leading_));
            n.spell(localName ? std::optional<std::string_view>(textOf(n.name_)) : std::nullopt, ws);
        }
        if (!n.isContainer())
            return;
        for (SpdNode& child : n.ownedNodes())
            spellLocalTexts(child);
    }

    // Gives the leaf the text of raw bytes holding invalid UTF-8, repaired. The replacement
    // characters can spell the closing tag inside the text when the name holds U+FFFD; written
    // back, such a text would end its element early, so it is refused.
    static void setRepairedText(SpdNode& leaf, std::string_view raw, std::string_view name, std::int64_t at) {
        const std::string text = unicode::repairUtf8(raw);
        const std::string closingTag = "</" + std::string(name) + ">";
        if (text.find(closingTag) != std::string::npos)
            throw SpdParseError::closingTagInText(closingTag, at);
        new (&leaf.body_.text) SpdText(text);
    }

    // No whitespace run has the key of all ones (eight 0xFF bytes, or more than its length),
    // so it marks an unused entry.
    struct LastWhitespace {
        std::uint64_t key = ~std::uint64_t{0};
        Atom atom = kEmptyAtom;
    };

    const char* const begin_;
    const char* const end_;
    const char* pos_;
    // The stack starts in the reader itself, which holds a typical card file, and moves to the
    // heap for larger ones.
    static constexpr std::size_t kLocalSlots = 128;
    Slot localSlots_[kLocalSlots];
    std::unique_ptr<Slot[]> heapSlots_;
    Slot* slots_ = localSlots_;
    std::size_t capacity_ = kLocalSlots;
    std::size_t size_ = 0;
    LastWhitespace lastWhitespace_[9];
    // Each text has storage of its own, as the closing tags of open elements view them.
    std::vector<std::unique_ptr<std::string>> localTexts_;
    std::unordered_map<std::string_view, Atom> localIndex_;
};

} // namespace detail

SpdDocument SpdDocument::parse(std::string_view bytes) {
    if (bytes.empty())
        throw SpdParseError::emptyDocument();
    SpdDocument doc;
    detail::SpdReader reader(bytes);
    doc.root = reader.parseRoot();
    doc.trailingBytes = std::string(reader.rest());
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
