/*
 * Holds one element of a card file as a compact value that is a leaf with text, a container with
 * children, or self-closing. The content kind says which member of the body is alive, so a change
 * of kind destroys the old body before it makes the new one. Copying a node shares its child block
 * and its spelling by reference count, and an edit first goes through ownBlock or ownSpelling,
 * which take a private copy if another node still holds the record. Names and leading whitespace
 * are interned atoms where possible and move to a Spelling record otherwise. Writing measures the
 * whole tree, then fills the room in one pass, so the two walks must agree byte for byte.
 */
#include "spd_node.h"

#include "unicode.h"

#include <atomic>
#include <cassert>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace padwright {

// A container's children and closing whitespace, shared between copies of the node and
// unshared on the first change.
// A block made by make holds room for that many children right after itself, so the record
// and its first list are one allocation.
struct SpdNode::Block {
    // Walks nodes whose bytes move into a new list.
    struct Relocating {
        using iterator_category = std::forward_iterator_tag;
        using value_type = detail::Relocation<SpdNode>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;
        const SpdNode* at;
        value_type operator*() const noexcept { return {at}; }
        Relocating& operator++() noexcept {
            ++at;
            return *this;
        }
        Relocating operator++(int) noexcept { return {at++}; }
        friend bool operator==(Relocating a, Relocating b) noexcept { return a.at == b.at; }
        friend difference_type operator-(Relocating a, Relocating b) noexcept { return a.at - b.at; }
    };

    // Counts the nodes that hold this block. It starts at one for the node that will adopt it, and
    // only a count of one permits editing in place.
    std::atomic<std::uint32_t> refs{1};
    NodeList nodes;
    SpdText closing;
    // Tells closing whitespace that is present but empty from none at all: the first writes
    // nothing before the closing tag, the second makes the writer indent it.
    bool hasClosing = false;

    Block() = default;
    Block(SpdNode* room, std::size_t capacity) : nodes(detail::RoomAllocator<SpdNode>(room, capacity)) {}

    // A block with room for count children, reserved.
    static Block* make(std::size_t count) {
        // The room starts sizeof(Block) bytes into the allocation, so that size must be a multiple
        // of the node's alignment.
        static_assert(sizeof(Block) % alignof(SpdNode) == 0, "the room follows the block aligned");
        void* mem = ::operator new(sizeof(Block) + count * sizeof(SpdNode));
        auto* block = new (mem) Block(reinterpret_cast<SpdNode*>(static_cast<char*>(mem) + sizeof(Block)), count);
        // Claims the trailing room at once, so that adding up to count children causes no
        // regrowth.
        block->nodes.reserve(count);
        return block;
    }
    // A block whose list is the count nodes at first, relocated into its room.
    static Block* relocating(const SpdNode* first, std::size_t count) {
        void* mem = ::operator new(sizeof(Block) + count * sizeof(SpdNode));
        return new (mem) Block(reinterpret_cast<SpdNode*>(static_cast<char*>(mem) + sizeof(Block)), first, count);
    }
    Block(SpdNode* room, const SpdNode* first, std::size_t count)
        : nodes(Relocating{first}, Relocating{first + count}, detail::RoomAllocator<SpdNode>(room, count)) {}

    // The allocation may be larger than the block, so it is freed unsized.
    static void operator delete(void* p) { ::operator delete(p); }
};


// The spelling is found through the fields copied in the initializer list, so its count can be
// raised before the body exists. Relaxed order is enough because other holds a reference
// throughout, which keeps the count above zero.
SpdNode::SpdNode(const SpdNode& other) noexcept
    : name_(other.name_), kind_(other.kind_), hasLeading_(other.hasLeading_), leading_(other.leading_) {
    if (kind_.spelled)
        spelling()->refs.fetch_add(1, std::memory_order_relaxed);
    copyBodyFrom(other);
}

// Ownership of the spelling passes over without touching its count, so other must stop claiming
// it. A spelled name lived in that record, so other falls back to the empty name; a name with an
// atom stays.
SpdNode::SpdNode(SpdNode&& other) noexcept
    : name_(other.name_), kind_(other.kind_), hasLeading_(other.hasLeading_), leading_(other.leading_) {
    other.kind_.spelled = false;
    if (other.name_ == kSpelledAtom)
        other.name_ = detail::kEmptyAtom;
    other.leading_ = detail::kEmptyAtom;
    moveBodyFrom(other);
}

SpdNode& SpdNode::operator=(const SpdNode& other) noexcept {
    if (this != &other) {
        // The copy takes its references before the old body goes, so other may be a node inside
        // this one's own children.
        SpdNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SpdNode& SpdNode::operator=(SpdNode&& other) noexcept {
    if (this != &other) {
        // other may be one of this node's own descendants, which the old body takes with it.
        SpdNode taken(std::move(other));
        // Both calls read the old kind_ to know what to free, so they come before the fields are
        // overwritten.
        destroyBody();
        releaseSpelling();
        name_ = taken.name_;
        leading_ = taken.leading_;
        kind_ = taken.kind_;
        hasLeading_ = taken.hasLeading_;
        // The spelling reference now belongs to this node; without this, the destructor of taken
        // would give it up a second time.
        taken.kind_.spelled = false;
        taken.name_ = detail::kEmptyAtom;
        moveBodyFrom(taken);
    }
    return *this;
}

// Leaves the body unconstructed; the caller constructs a new one before anything reads it.
void SpdNode::destroyBody() noexcept {
    switch (kind_.content) {
    case Content::leaf:
        body_.text.~SpdText();
        return;
    case Content::container:
        // The release half publishes this holder's writes, and the acquire half lets the last
        // holder see them before it deletes. Deleting the block destroys its child nodes, which
        // drop their own references in turn.
        if (body_.block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete body_.block;
        return;
    case Content::selfClosing:
        return;
    }
}

void SpdNode::destroyAll() noexcept {
    destroyBody();
    releaseSpelling();
}

void SpdNode::releaseSpelling() noexcept {
    if (!kind_.spelled)
        return;
    Spelling* spelling = this->spelling();
    if (spelling->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete spelling;
    kind_.spelled = false;
    // The field stood for the spelling, so it must go back to a valid atom. A caller that wants
    // other whitespace sets it after this call, and a spelled name is for the caller to replace.
    leading_ = detail::kEmptyAtom;
}

// Returns a spelling that no other node holds, ready to be changed. A node without one gets a
// fresh record that carries its present leading whitespace; the name in it stays empty, since
// name_ still holds the atom.
SpdNode::Spelling& SpdNode::ownSpelling() {
    if (!kind_.spelled) {
        auto* fresh = new Spelling;
        // Read the atom before setSpelling, which replaces what the node keeps for its leading
        // whitespace.
        fresh->leading = detail::atomText(leadingAtom());
        setSpelling(fresh);
        kind_.spelled = true;
        return *fresh;
    }
    Spelling* spelling = this->spelling();
    if (spelling->refs.load(std::memory_order_acquire) != 1) {
        auto* copy = new Spelling;
        copy->name = spelling->name;
        copy->leading = spelling->leading;
        // Another holder may let go between the load above and this subtraction, which makes this
        // node the last one, so the old record still has to be deleted here.
        if (spelling->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete spelling;
        setSpelling(copy);
    }
    return *this->spelling();
}

// Goes back to plain atoms once neither text needs the record. The whitespace is interned before
// the release because its bytes live in the spelling, and the atom is stored after it because the
// release resets leading_.
void SpdNode::unspellIfPossible() {
    if (!kind_.spelled || name_ == kSpelledAtom)
        return;
    const detail::Atom atom = detail::internAtom(spelling()->leading);
    if (atom == detail::kNoAtom)
        return;
    releaseSpelling();
    leading_ = atom;
}

// A name without an atom goes into a private spelling and is marked by kSpelledAtom. A name with
// one may have removed the last need for the record, so that is checked at once.
void SpdNode::setName(std::string_view name) {
    const detail::Atom atom = detail::internAtom(name);
    if (atom == detail::kNoAtom) {
        ownSpelling().name.assign(name);
        name_ = kSpelledAtom;
        return;
    }
    name_ = atom;
    unspellIfPossible();
}

// The whitespace stays in the spelling as long as the name needs the record, even if it has an
// atom of its own. No value is stored as empty text, and hasLeading_ alone keeps the two cases
// apart.
void SpdNode::setLeadingWhitespace(const std::optional<std::string_view>& ws) {
    const std::string_view text = ws.value_or(std::string_view());
    const detail::Atom atom = detail::internAtom(text);
    if (atom == detail::kNoAtom || name_ == kSpelledAtom) {
        ownSpelling().leading.assign(text);
    } else {
        releaseSpelling();
        leading_ = atom;
    }
    hasLeading_ = ws.has_value();
}

// Makes the record directly, with a count of one. Without a name, name_ keeps the atom it has and
// the record serves the whitespace alone; hasLeading_ is left to the caller.
void SpdNode::spell(std::optional<std::string_view> name, std::string_view ws) {
    assert(!kind_.spelled && "the reader spells a node once");
    auto* spelling = new Spelling;
    spelling->leading.assign(ws);
    if (name) {
        spelling->name.assign(*name);
        name_ = kSpelledAtom;
    }
    setSpelling(spelling);
    kind_.spelled = true;
}

bool SpdNode::sameSpelling(const SpdNode& other) const {
    // Equal atoms are equal bytes; different atoms, or texts without one, may still be
    // canonically equivalent.
    if ((name_ != other.name_ || name_ == kSpelledAtom) && !unicode::canonicallyEqual(name(), other.name()))
        return false;
    // The caller has already found hasLeading_ equal on both sides, so here neither node has
    // whitespace to compare.
    if (!hasLeading_)
        return true;
    if (!kind_.spelled && !other.kind_.spelled && leading_ == other.leading_)
        return true;
    const std::string_view x = leadingText();
    const std::string_view y = other.leadingText();
    return x == y || unicode::canonicallyEqual(x, y);
}

// Constructs the body from other's, whose kind kind_.content already holds.
void SpdNode::copyBodyFrom(const SpdNode& other) noexcept {
    switch (kind_.content) {
    case Content::leaf:
        new (&body_.text) SpdText(other.body_.text);
        return;
    case Content::container:
        body_.block = other.body_.block;
        body_.block->refs.fetch_add(1, std::memory_order_relaxed);
        return;
    case Content::selfClosing:
        return;
    }
}

// Takes other's body; other is left an empty leaf.
void SpdNode::moveBodyFrom(SpdNode& other) noexcept {
    // The caller has already copied the kind into this node. A moved block keeps its count, since
    // one holder replaces another, and other gets a live empty text so that its destructor finds a
    // valid leaf.
    switch (kind_.content) {
    case Content::leaf:
        new (&body_.text) SpdText(std::move(other.body_.text));
        break;
    case Content::container:
        body_.block = other.body_.block;
        new (&other.body_.text) SpdText();
        break;
    case Content::selfClosing:
        new (&other.body_.text) SpdText();
        break;
    }
    other.kind_.content = Content::leaf;
}

// Takes over the caller's reference to the block. The old body must go first, while the kind still
// describes it.
void SpdNode::adoptBlock(Block* block) noexcept {
    destroyBody();
    body_.block = block;
    kind_.content = Content::container;
}

// Gives this node sole hold of its block before a change. The copy is one level deep: its child
// nodes are copies that still share their own blocks, so editing a deep child unshares only the
// path to it.
SpdNode::Block& SpdNode::ownBlock() {
    assert(isContainer() && "only containers have children");
    Block* block = body_.block;
    if (block->refs.load(std::memory_order_acquire) != 1) {
        Block* copy = Block::make(block->nodes.size());
        copy->nodes = block->nodes;
        copy->closing = block->closing;
        copy->hasClosing = block->hasClosing;
        if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete block;
        body_.block = copy;
    }
    return *body_.block;
}

// Copying this node while the span is in use shares the block again, and a later write through the
// span would then show in both nodes.
std::span<SpdNode> SpdNode::ownedNodes() { return ownBlock().nodes; }

SpdNode SpdNode::leaf(std::string_view name, std::string_view text) {
    SpdNode n;
    n.setName(name);
    n.setLeaf(text);
    return n;
}

SpdNode SpdNode::container(std::string_view name, std::vector<SpdNode> children,
                           std::optional<std::string_view> closingWhitespace) {
    SpdNode n;
    n.setName(name);
    n.setContainer(std::move(children), closingWhitespace);
    return n;
}

SpdNode SpdNode::selfClosing(std::string_view name) {
    SpdNode n;
    n.setName(name);
    n.setSelfClosing();
    return n;
}

// A node that is not a container gives an empty span, so a loop over the children needs no check
// of the kind.
std::span<const SpdNode> SpdNode::nodes() const noexcept {
    if (!isContainer())
        return {};
    return body_.block->nodes;
}

std::optional<std::string_view> SpdNode::closingWhitespace() const noexcept {
    if (!isContainer() || !body_.block->hasClosing)
        return std::nullopt;
    return body_.block->closing.view();
}

void SpdNode::setLeaf(std::string_view text) {
    if (isLeaf()) {
        body_.text.assign(text);
        return;
    }
    // Build the new text before the old body goes, since text may point into a child that is about
    // to be destroyed.
    SpdText fresh(text);
    destroyBody();
    new (&body_.text) SpdText(std::move(fresh));
    kind_.content = Content::leaf;
}

void SpdNode::setContainer(std::vector<SpdNode> children, std::optional<std::string_view> closingWhitespace) {
    // The new block is filled before the old body is dropped, so closingWhitespace may still view
    // text held by this node.
    Block* block = Block::make(children.size());
    for (SpdNode& child : children)
        block->nodes.push_back(std::move(child));
    block->hasClosing = closingWhitespace.has_value();
    if (closingWhitespace)
        block->closing = SpdText(*closingWhitespace);
    adoptBlock(block);
}

void SpdNode::adoptRelocated(SpdNode* first, std::size_t count, std::string_view closingWhitespace) {
    Block* block = Block::relocating(first, count);
    block->closing = SpdText(closingWhitespace);
    // The whitespace counts as present even when it is empty, so the writer repeats it exactly and
    // adds no indent.
    block->hasClosing = true;
    adoptBlock(block);
}

void SpdNode::setSelfClosing() {
    destroyBody();
    kind_.content = Content::selfClosing;
}

// Making an editor copies nothing; the block is unshared when the first edit runs. The node must
// outlive the editor.
SpdNode::NodesEditor SpdNode::editNodes() noexcept { return NodesEditor(*this); }

SpdNode::NodeList& SpdNode::NodesEditor::own() { return node_->ownBlock().nodes; }

void SpdNode::NodesEditor::push_back(SpdNode child) { own().push_back(std::move(child)); }

// The index may equal the size, which appends. The asserts in these edits vanish in a build with
// NDEBUG, so the range is the caller's duty.
void SpdNode::NodesEditor::insert(std::size_t i, SpdNode child) {
    NodeList& list = own();
    assert(i <= list.size() && "insert within the list or at its end");
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), std::move(child));
}

void SpdNode::NodesEditor::replace(std::size_t i, SpdNode child) {
    NodeList& list = own();
    assert(i < list.size() && "replace a child that exists");
    list[i] = std::move(child);
}

void SpdNode::NodesEditor::erase(std::size_t i) {
    NodeList& list = own();
    assert(i < list.size() && "erase a child that exists");
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

void SpdNode::NodesEditor::pop_back() {
    NodeList& list = own();
    assert(!list.empty() && "pop a child that exists");
    list.pop_back();
}

void SpdNode::NodesEditor::clear() { own().clear(); }

// The list keeps its length: slot i stays behind as an empty leaf without its old leading
// whitespace text, for the caller to replace or erase.
SpdNode SpdNode::NodesEditor::take(std::size_t i) {
    NodeList& list = own();
    assert(i < list.size() && "take a child that exists");
    return std::move(list[i]);
}

// Needs a container, as ownBlock asserts. Passing no value hands the closing tag's indent back to
// the writer.
void SpdNode::setClosingWhitespace(std::optional<std::string_view> ws) {
    Block& b = ownBlock();
    b.hasClosing = ws.has_value();
    b.closing = ws ? SpdText(*ws) : SpdText();
}

// Equality is canonical, not by bytes: an accented letter stored as one code point equals the same
// letter stored as a base and a combining mark. Equal nodes can therefore write different bytes.
bool operator==(const SpdNode& a, const SpdNode& b) {
    if (a.kind_.content != b.kind_.content || a.hasLeading_ != b.hasLeading_ || !a.sameSpelling(b))
        return false;
    switch (a.kind_.content) {
    case SpdNode::Content::selfClosing:
        return true;
    case SpdNode::Content::leaf:
        return unicode::canonicallyEqual(a.body_.text.view(), b.body_.text.view());
    case SpdNode::Content::container:
        break;
    }
    // Copies that still share a block are equal without a walk through their children.
    if (a.body_.block == b.body_.block)
        return true;
    const auto x = a.closingWhitespace();
    const auto y = b.closingWhitespace();
    if (x.has_value() != y.has_value() || (x && *x != *y && !unicode::canonicallyEqual(*x, *y)))
        return false;
    const auto xs = a.nodes();
    const auto ys = b.nodes();
    if (xs.size() != ys.size())
        return false;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (!(xs[i] == ys[i]))
            return false;
    }
    return true;
}

// Finds the first child of that name when several share it. The pointer leads into this node's
// list, so an edit that unshares, grows or shifts the list can leave it stale.
const SpdNode* SpdNode::child(std::string_view name) const noexcept {
    if (!isContainer())
        return nullptr;
    const NameMatch match(name);
    for (const SpdNode& c : nodes()) {
        if (c.hasName(match))
            return &c;
    }
    return nullptr;
}

// Keeps document order. The vector owns only pointers into this node's list, which an edit of that
// list can leave stale.
std::vector<const SpdNode*> SpdNode::children(std::string_view name) const {
    std::vector<const SpdNode*> out;
    if (!isContainer())
        return out;
    const NameMatch match(name);
    for (const SpdNode& c : nodes()) {
        if (c.hasName(match))
            out.push_back(&c);
    }
    return out;
}

// Accepts one optional sign and then decimal digits only; empty text, a lone sign, a space or an
// overflow gives no value. For "-12" the value runs 0, -1, -12, and "12" takes the same steps and
// is negated at the end.
std::optional<std::int64_t> SpdNode::parseInteger(std::string_view text) noexcept {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum value fits.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, because signed overflow is undefined. At -922337203685477580 a
        // next digit 8 passes and gives the minimum exactly, while for 9 the bound is
        // -922337203685477579 and the text is refused.
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" without a minus sign
        // is refused.
        if (value == kMin)
            return std::nullopt;
        return -value;
    }
    return value;
}

// The default also stands in for a child that is not a leaf and for text that is not a whole
// number in range.
std::int64_t SpdNode::intValue(std::string_view name, std::int64_t defaultValue) const noexcept {
    const SpdNode* c = child(name);
    if (!c || !c->isLeaf())
        return defaultValue;
    return parseInteger(c->text()).value_or(defaultValue);
}

void SpdNode::setChildText(std::string_view name, std::string_view text) {
    if (isContainer()) {
        // Look before unsharing, so an unchanged value costs no copy.
        const NameMatch match(name);
        const auto existing = nodes();
        for (std::size_t i = 0; i < existing.size(); ++i) {
            if (!existing[i].hasName(match))
                continue;
            // Compares bytes rather than using node equality, so a text that differs only in its
            // canonical form is still written.
            if (existing[i].isLeaf() && existing[i].text() == text)
                return;
            // Index the list again after unsharing, since existing may view the block this node
            // has just left. Only the child's body changes, so its name and leading whitespace
            // stay.
            ownBlock().nodes[i].setLeaf(text);
            return;
        }
        ownBlock().nodes.push_back(leaf(name, text));
        return;
    }
    // A leaf or self-closing element becomes a container of the one new child.
    std::vector<SpdNode> children;
    children.push_back(leaf(name, text));
    // The node's own name and leading whitespace stay, but the text of a former leaf is dropped.
    setContainer(std::move(children), std::nullopt);
}

// Here n counts from 0 among the children of that name, not among all children: in the list a, b,
// a, asking for a with n = 1 replaces the third child. A negative n, or one past the last match,
// changes nothing.
void SpdNode::replaceChild(std::string_view name, std::int64_t n, const SpdNode& node) {
    if (!isContainer() || n < 0)
        return;
    const NameMatch match(name);
    const auto existing = nodes();
    std::int64_t ordinal = 0;
    for (std::size_t i = 0; i < existing.size(); ++i) {
        if (!existing[i].hasName(match))
            continue;
        if (ordinal++ == n) {
            // The same children, name and whitespace, byte for byte: nothing to write.
            const SpdNode& old = existing[i];
            // Node equality would be too loose here, since it also accepts canonically equal texts
            // whose bytes differ and would lose such a change.
            if (old.sharesChildrenWith(node) && old.name_ == node.name_ && old.hasLeading_ == node.hasLeading_ &&
                old.kind_.spelled == node.kind_.spelled &&
                old.leading_ == node.leading_)
                return;
            ownBlock().nodes[i] = node;
            return;
        }
    }
}

// Reads one code point from each numbered child, starting at prefix0. A missing or unreadable
// child counts as 0, and 0 or a value that is not a Unicode scalar ends the text.
std::string SpdNode::decodeName(std::string_view prefix, int count) const {
    std::string out;
    std::string key(prefix);
    const std::size_t base = key.size();
    for (int i = 0; i < count; ++i) {
        key.resize(base);
        key += std::to_string(i);
        const std::int64_t code = intValue(key, 0);
        if (code == 0 || !unicode::isScalar(code))
            break;
        unicode::appendUtf8(out, static_cast<char32_t>(code));
    }
    return out;
}

// Writes all count children, so leftovers of a longer old text are cleared. With "AB", prefix "c"
// and count 3, c0 gets 65, c1 gets 66 and c2 gets 0, which is where decodeName stops. Scalars past
// count are dropped.
void SpdNode::encodeName(std::string_view text, std::string_view prefix, int count) {
    const std::u32string scalars = unicode::scalars(text);
    std::string key(prefix);
    const std::size_t base = key.size();
    for (int i = 0; i < count; ++i) {
        key.resize(base);
        key += std::to_string(i);
        const char32_t code = static_cast<std::size_t>(i) < scalars.size() ? scalars[static_cast<std::size_t>(i)] : 0;
        setChildText(key, std::to_string(static_cast<std::uint32_t>(code)));
    }
}

namespace {

// Copies the bytes and returns the end of the copy.
char* put(char* out, std::string_view s) noexcept {
    const char* p = s.data();
    const std::size_t n = s.size();
    if (n > 16)
        std::memcpy(out, p, n);
    else
        copyShort(out, p, n);
    return out + n;
}

char* put(char* out, char c) noexcept {
    *out = c;
    return out + 1;
}

// The separator and depth TABs that indent an element made by the system.
char* indent(char* out, std::string_view lineSeparator, int depth) noexcept {
    out = put(out, lineSeparator);
    std::memset(out, '\t', static_cast<std::size_t>(depth));
    return out + depth;
}

} // namespace

// The node is measured first and then written into room made once, so writing a document
// grows its text once instead of once per piece.
void SpdNode::write(int depth, std::string_view lineSeparator, std::string& out) const {
    // The text is appended, so what out already holds stays in front.
    const std::size_t at = out.size();
    // writeTo checks no bounds and relies on this size. A change to what one function emits must
    // be made in the other too, or the write overruns the room or leaves zero bytes at the end.
    out.resize(at + writtenSize(depth, lineSeparator.size()));
    writeTo(out.data() + at, depth, lineSeparator);
}

std::size_t SpdNode::writtenSize(int depth, std::size_t separatorSize) const noexcept {
    const auto indentSize = [&](int d) { return separatorSize + static_cast<std::size_t>(d); };
    std::size_t size = 0;
    const Texts texts = this->texts();
    // The root, at depth 0, gets neither its own leading whitespace nor an indent.
    if (depth >= 1)
        size += hasLeading_ ? texts.leading.size() : indentSize(depth);
    const std::size_t n = texts.name.size();
    switch (kind_.content) {
    case Content::selfClosing:
        // The three bytes are "<", "/" and ">".
        return size + n + 3;
    case Content::leaf:
        // The five bytes are the brackets and slash of both tags: a leaf ab with text 7 is
        // <ab>7</ab>, which is 2 * 2 + 5 + 1 = 10 bytes.
        return size + 2 * n + 5 + body_.text.size();
    case Content::container:
        break;
    }
    size += 2 * n + 5;
    for (const SpdNode& c : nodes())
        size += c.writtenSize(depth + 1, separatorSize);
    const auto ws = closingWhitespace();
    return size + (ws ? ws->size() : indentSize(depth));
}

// Returns the end of what it wrote, so each child starts where the one before it stopped.
char* SpdNode::writeTo(char* out, int depth, std::string_view lineSeparator) const noexcept {
    const Texts texts = this->texts();
    if (depth >= 1)
        out = hasLeading_ ? put(out, texts.leading) : indent(out, lineSeparator, depth);
    const std::string_view n = texts.name;
    out = put(put(out, '<'), n);
    switch (kind_.content) {
    case Content::selfClosing:
        return put(put(out, '/'), '>');
    case Content::leaf:
        out = put(put(out, '>'), body_.text.view());
        break;
    case Content::container:
        out = put(out, '>');
        for (const SpdNode& c : nodes())
            out = c.writeTo(out, depth + 1, lineSeparator);
        if (const auto ws = closingWhitespace())
            out = put(out, *ws);
        else
            out = indent(out, lineSeparator, depth);
        break;
    }
    return put(put(put(put(out, '<'), '/'), n), '>');
}

} // namespace padwright
// Each child takes this much of a block's room, so ten children need 320 bytes after the block. A
// new or wider member that changes the size stops the build here.
static_assert(sizeof(padwright::SpdNode) == 32, "a node is 32 bytes");
