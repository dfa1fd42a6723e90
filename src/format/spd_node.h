#pragma once

#include "spd_atom.h"
#include "spd_text.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace padwright {

namespace detail {
class SpdReader;

// The bytes of a node that move into a list: the list is built with a copy of them, and the
// caller forgets the old bytes (see SpdNode).
template <class T>
struct Relocation {
    const T* from;
};

// An allocator that hands out a room made beside the list it serves for the first buffer that
// fits, and the heap otherwise, so a parsed container's record and children take one
// allocation. Copies of it (other lists) have no room.
template <class T>
class RoomAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::false_type;
    using propagate_on_container_swap = std::false_type;
    using is_always_equal = std::false_type;

    RoomAllocator() noexcept = default;
    RoomAllocator(T* room, std::size_t capacity) noexcept : room_(room), capacity_(capacity) {}
    template <class U>
    RoomAllocator(const RoomAllocator<U>&) noexcept {}

    RoomAllocator select_on_container_copy_construction() const noexcept { return {}; }

    T* allocate(std::size_t n) {
        if (n <= capacity_ && !roomUsed_) {
            roomUsed_ = true;
            return room_;
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept {
        if (p == room_ && room_ != nullptr) {
            roomUsed_ = false;
            return;
        }
        ::operator delete(p);
    }

    // Every other construction is the usual one.
    template <class U>
    void construct(U* p, Relocation<U> relocation) noexcept {
        std::memcpy(static_cast<void*>(p), static_cast<const void*>(relocation.from), sizeof(U));
    }

    friend bool operator==(const RoomAllocator& a, const RoomAllocator& b) noexcept { return a.room_ == b.room_; }

private:
    T* room_ = nullptr;
    std::size_t capacity_ = 0;
    bool roomUsed_ = false;
};
} // namespace detail

// One element of a card file. A value: copies share their children until one of them is changed,
// so copying a whole document, or comparing an unchanged copy with its original, is immediate.
// A node takes 32 bytes: its name and leading whitespace are atoms, a leaf's short text is held
// inline, and a container points at its shared children. A name or whitespace that has no atom
// (too long for the atom table, or met once it was full) is spelled out in a small shared record
// of the node's own, which then holds the leading whitespace too.
// Nothing in a node points into the node itself, so its bytes can be moved elsewhere with memcpy
// and the old bytes forgotten without destroying them; the reader builds trees that way.
class SpdNode {
public:
    class NodesEditor;

    // The three kinds of body an element can have.
    enum class Content : std::uint8_t { leaf, container, selfClosing };

    SpdNode() noexcept {}
    SpdNode(const SpdNode& other) noexcept;
    SpdNode(SpdNode&& other) noexcept;
    SpdNode& operator=(const SpdNode& other) noexcept;
    SpdNode& operator=(SpdNode&& other) noexcept;
    // Inline for leaves, the most common node, so freeing a tree calls out only for containers
    // and spelled nodes.
    ~SpdNode() {
        if (std::bit_cast<std::uint16_t>(kind_) == std::bit_cast<std::uint16_t>(Kind{})) [[likely]]
            body_.text.~SpdText();
        else
            destroyAll();
    }

    // Elements made by the system have no leading whitespace; the writer indents them.
    static SpdNode leaf(std::string_view name, std::string_view text);
    static SpdNode container(std::string_view name, std::vector<SpdNode> children = {},
                             std::optional<std::string_view> closingWhitespace = std::nullopt);
    static SpdNode selfClosing(std::string_view name);

    std::string_view name() const noexcept;
    void setName(std::string_view name);

    std::optional<std::string_view> leadingWhitespace() const noexcept {
        if (!hasLeading_)
            return std::nullopt;
        return leadingText();
    }
    void setLeadingWhitespace(const std::optional<std::string_view>& ws);

    Content content() const noexcept { return kind_.content; }
    bool isLeaf() const noexcept { return kind_.content == Content::leaf; }
    bool isContainer() const noexcept { return kind_.content == Content::container; }
    bool isSelfClosing() const noexcept { return kind_.content == Content::selfClosing; }

    // The leaf's text; empty for the other kinds.
    std::string_view text() const noexcept { return isLeaf() ? body_.text.view() : std::string_view(); }
    // The container's children in document order; empty for the other kinds.
    std::span<const SpdNode> nodes() const noexcept;
    // The whitespace before a container's closing tag; absent for system-made containers and
    // for the other kinds.
    std::optional<std::string_view> closingWhitespace() const noexcept;

    // Replace the body.
    void setLeaf(std::string_view text);
    void setContainer(std::vector<SpdNode> children, std::optional<std::string_view> closingWhitespace);
    void setSelfClosing();
    // An editor of the container's children. Precondition: isContainer(), for as long as the
    // editor is used; the node must outlive it.
    NodesEditor editNodes() noexcept;
    // The whitespace before the closing tag; absent, the writer indents it. Precondition: isContainer().
    void setClosingWhitespace(std::optional<std::string_view> ws);

    // Structural equality; texts compare by canonical equivalence.
    friend bool operator==(const SpdNode& a, const SpdNode& b);

    // True when both are containers whose children are one shared list.
    bool sharesChildrenWith(const SpdNode& other) const noexcept {
        return isContainer() && other.isContainer() && body_.block == other.body_.block;
    }

    // --- accessors ---

    // The first direct child with that name, or null.
    const SpdNode* child(std::string_view name) const noexcept;
    // All direct children with that name, in document order.
    std::vector<const SpdNode*> children(std::string_view name) const;
    // The named child's leaf text as a decimal integer, or the default when it is missing,
    // not a leaf, or not exactly an optionally signed run of digits that fits 64 bits.
    std::int64_t intValue(std::string_view name, std::int64_t defaultValue) const noexcept;
    // Makes the first child of that name a leaf with the text, or appends one.
    void setChildText(std::string_view name, std::string_view text);
    // Replaces the n-th child of that name (counting only those) by the node; no-op otherwise.
    void replaceChild(std::string_view name, std::int64_t n, const SpdNode& node);
    // A tree equal to this one.
    SpdNode deepCopy() const { return *this; }
    // Reads a name stored as one scalar code per element prefix0, prefix1, …
    std::string decodeName(std::string_view prefix, int count) const;
    // Writes the first count scalars of text as codes, padded with 0.
    void encodeName(std::string_view text, std::string_view prefix, int count);

    // --- writer ---

    // Appends the node's text at the given depth (0 for the root).
    void write(int depth, std::string_view lineSeparator, std::string& out) const;

    // Parses a decimal integer exactly as intValue reads a leaf.
    static std::optional<std::int64_t> parseInteger(std::string_view text) noexcept;

private:
    friend class detail::SpdReader;

    using NodeList = std::vector<SpdNode, detail::RoomAllocator<SpdNode>>;
    struct Block;
    struct Spelling;
    // An empty leaf with a name and leading whitespace, as the reader starts each element.
    SpdNode(detail::Atom name, detail::Atom leading) noexcept : name_(name), hasLeading_(true), leading_(leading) {}
    // The name_ of a node whose name is spelled out; no text has this atom.
    static constexpr detail::Atom kSpelledAtom = detail::kNoAtom - 1;
    // The body holds a leaf's text or a container's block (never null), by kind_.content.
    union Body {
        SpdText text;
        Block* block;
        Body() noexcept : text() {}
        ~Body() {}
    };

    void destroyBody() noexcept;
    void destroyAll() noexcept;
    // The leading whitespace's text, empty when absent.
    std::string_view leadingText() const noexcept;
    // The name and the leading whitespace's text, with one test for a record.
    struct Texts {
        std::string_view name;
        std::string_view leading;
    };
    Texts texts() const noexcept;
    // The node's own record, unshared, made (with the leading whitespace) when there is none.
    Spelling& ownSpelling();
    // Drops the record, taking atoms for what it held, when both have them.
    void unspellIfPossible();
    void releaseSpelling() noexcept;
    // Gives a node the reader built its own record, with the leading whitespace ws and, when
    // given, the name.
    void spell(std::optional<std::string_view> name, std::string_view ws);
    // Equality of the names and of the leading whitespace.
    bool sameSpelling(const SpdNode& other) const;
    // A name looked up among children: its atom, or kNoAtom and the text.
    struct NameMatch {
        detail::Atom atom;
        std::string_view name;
        explicit NameMatch(std::string_view text) : atom(detail::findAtom(text)), name(text) {}
    };
    // Whether the node has the name; a name without an atom never gets one, so only spelled-out
    // names can equal it.
    bool hasName(const NameMatch& match) const noexcept {
        if (match.atom != detail::kNoAtom)
            return name_ == match.atom;
        return name_ == kSpelledAtom && spelledName() == match.name;
    }
    std::string_view spelledName() const noexcept;
    void copyBodyFrom(const SpdNode& other) noexcept;
    void moveBodyFrom(SpdNode& other) noexcept;
    // Makes this node a container of the block, which it now owns.
    void adoptBlock(Block* block) noexcept;
    // Makes this node a container of the count nodes at first, with that closing whitespace. The
    // nodes' bytes move into the new list: the caller forgets them without destroying them.
    void adoptRelocated(SpdNode* first, std::size_t count, std::string_view closingWhitespace);
    // The number of bytes write appends, and the writing itself into that many bytes at out;
    // returns the end.
    std::size_t writtenSize(int depth, std::size_t separatorSize) const noexcept;
    char* writeTo(char* out, int depth, std::string_view lineSeparator) const noexcept;
    Block& ownBlock();
    // The children, unshared first, for the reader's last touches. Precondition: isContainer().
    std::span<SpdNode> ownedNodes();

    // The kind of body, and whether leading_ holds a record; tested as one word when a node is
    // destroyed.
    struct Kind {
        Content content = Content::leaf;
        bool spelled = false;
    };

    detail::Atom leadingAtom() const noexcept { return static_cast<detail::Atom>(leading_); }
    Spelling* spelling() const noexcept { return reinterpret_cast<Spelling*>(static_cast<std::uintptr_t>(leading_)); }
    void setSpelling(Spelling* spelling) noexcept { leading_ = reinterpret_cast<std::uintptr_t>(spelling); }

    // Every byte is a field (unused_ fills the gap before leading_), so a node is set up with a
    // few whole-word stores.
    Body body_;
    detail::Atom name_ = detail::kEmptyAtom;
    Kind kind_;
    bool hasLeading_ = false;
    [[maybe_unused]] std::uint8_t unused_ = 0;
    // The leading whitespace's atom, or the record when kind_.spelled.
    std::uint64_t leading_ = detail::kEmptyAtom;
};

// A name or leading whitespace without an atom, shared between copies of the node and unshared
// on the first change. When a node has one, it holds the leading whitespace, and the name too
// when name_ is kSpelledAtom.
struct SpdNode::Spelling {
    std::atomic<std::uint32_t> refs{1};
    std::string name;
    std::string leading;
};

// Inline, as the writer reads them for every node.
inline std::string_view SpdNode::name() const noexcept {
    if (name_ == kSpelledAtom) [[unlikely]]
        return spelling()->name;
    return detail::atomText(name_);
}

inline std::string_view SpdNode::leadingText() const noexcept {
    if (kind_.spelled) [[unlikely]]
        return spelling()->leading;
    return detail::atomText(leadingAtom());
}

inline SpdNode::Texts SpdNode::texts() const noexcept {
    if (kind_.spelled) [[unlikely]]
        return {name(), spelling()->leading};
    return {detail::atomText(name_), detail::atomText(leadingAtom())};
}

inline std::string_view SpdNode::spelledName() const noexcept { return spelling()->name; }

// The only way to change a container's children in place. Every change unshares the children
// first, so a copy of the node taken at any time, even while the editor is held, keeps what it
// had. No change hands out a reference into the list: a child is edited as a value of its own
// and put back.
class SpdNode::NodesEditor {
public:
    NodesEditor(const NodesEditor&) = delete;
    NodesEditor& operator=(const NodesEditor&) = delete;

    std::size_t size() const noexcept { return node_->nodes().size(); }
    bool empty() const noexcept { return size() == 0; }
    // The children as they are now; the span is valid until the next change.
    std::span<const SpdNode> nodes() const noexcept { return node_->nodes(); }
    const SpdNode& operator[](std::size_t i) const noexcept { return nodes()[i]; }

    void push_back(SpdNode child);
    void insert(std::size_t i, SpdNode child);
    void replace(std::size_t i, SpdNode child);
    void erase(std::size_t i);
    void pop_back();
    void clear();
    // Moves the i-th child out, leaving an empty leaf in its place.
    SpdNode take(std::size_t i);

    // Runs f on the i-th child, held as a value of its own while f runs, then puts it back; f
    // returns nothing. A copy of the node taken meanwhile sees what take leaves at i.
    template <class F>
    void edit(std::size_t i, F&& f) {
        SpdNode child = take(i);
        try {
            std::forward<F>(f)(child);
        } catch (...) {
            replace(i, std::move(child));
            throw;
        }
        replace(i, std::move(child));
    }

private:
    friend class SpdNode;
    explicit NodesEditor(SpdNode& node) noexcept : node_(&node) {}

    NodeList& own();

    SpdNode* node_;
};

} // namespace padwright
