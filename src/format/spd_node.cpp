#include "spd_node.h"

#include "unicode.h"

#include <atomic>
#include <cassert>
#include <limits>
#include <utility>

namespace padwright {

// A container's children and closing whitespace, shared between copies of the node and
// unshared on the first change.
struct SpdNode::Block {
    std::atomic<std::uint32_t> refs{1};
    std::vector<SpdNode> nodes;
    SpdText closing;
    bool hasClosing = false;
};

SpdNode::SpdNode(const SpdNode& other) noexcept
    : name_(other.name_), leading_(other.leading_), text_(other.text_), block_(other.block_),
      content_(other.content_), hasLeading_(other.hasLeading_) {
    if (block_)
        block_->refs.fetch_add(1, std::memory_order_relaxed);
}

SpdNode::SpdNode(SpdNode&& other) noexcept
    : name_(std::move(other.name_)), leading_(std::move(other.leading_)), text_(std::move(other.text_)),
      block_(std::exchange(other.block_, nullptr)), content_(other.content_), hasLeading_(other.hasLeading_) {
    other.content_ = Content::leaf;
}

SpdNode& SpdNode::operator=(const SpdNode& other) noexcept {
    if (this != &other) {
        SpdNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SpdNode& SpdNode::operator=(SpdNode&& other) noexcept {
    if (this != &other) {
        releaseBlock();
        name_ = std::move(other.name_);
        leading_ = std::move(other.leading_);
        text_ = std::move(other.text_);
        block_ = std::exchange(other.block_, nullptr);
        content_ = std::exchange(other.content_, Content::leaf);
        hasLeading_ = other.hasLeading_;
    }
    return *this;
}

SpdNode::~SpdNode() { releaseBlock(); }

void SpdNode::releaseBlock() noexcept {
    if (!block_)
        return;
    if (block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block_;
    block_ = nullptr;
}

SpdNode::Block& SpdNode::ownBlock() {
    assert(isContainer() && "only containers have children");
    if (!block_) {
        block_ = new Block;
    } else if (block_->refs.load(std::memory_order_acquire) != 1) {
        auto* copy = new Block;
        copy->nodes = block_->nodes;
        copy->closing = block_->closing;
        copy->hasClosing = block_->hasClosing;
        releaseBlock();
        block_ = copy;
    }
    return *block_;
}

SpdNode SpdNode::leaf(std::string_view name, std::string_view text) {
    SpdNode n;
    n.name_ = SpdText(name);
    n.setLeaf(text);
    return n;
}

SpdNode SpdNode::container(std::string_view name, std::vector<SpdNode> children,
                           std::optional<std::string_view> closingWhitespace) {
    SpdNode n;
    n.name_ = SpdText(name);
    n.setContainer(std::move(children), closingWhitespace);
    return n;
}

SpdNode SpdNode::selfClosing(std::string_view name) {
    SpdNode n;
    n.name_ = SpdText(name);
    n.setSelfClosing();
    return n;
}

std::span<const SpdNode> SpdNode::nodes() const noexcept {
    if (!isContainer() || !block_)
        return {};
    return block_->nodes;
}

std::optional<std::string_view> SpdNode::closingWhitespace() const noexcept {
    if (!isContainer() || !block_ || !block_->hasClosing)
        return std::nullopt;
    return block_->closing.view();
}

void SpdNode::setLeaf(std::string_view text) {
    releaseBlock();
    content_ = Content::leaf;
    text_.assign(text);
}

void SpdNode::setContainer(std::vector<SpdNode> children, std::optional<std::string_view> closingWhitespace) {
    releaseBlock();
    text_ = SpdText();
    content_ = Content::container;
    Block& b = ownBlock();
    b.nodes = std::move(children);
    b.hasClosing = closingWhitespace.has_value();
    b.closing = closingWhitespace ? SpdText(*closingWhitespace) : SpdText();
}

void SpdNode::setSelfClosing() {
    releaseBlock();
    text_ = SpdText();
    content_ = Content::selfClosing;
}

std::vector<SpdNode>& SpdNode::mutableNodes() { return ownBlock().nodes; }

void SpdNode::setClosingWhitespace(std::optional<std::string_view> ws) {
    Block& b = ownBlock();
    b.hasClosing = ws.has_value();
    b.closing = ws ? SpdText(*ws) : SpdText();
}

bool operator==(const SpdNode& a, const SpdNode& b) {
    if (a.content_ != b.content_ || a.hasLeading_ != b.hasLeading_)
        return false;
    if (!unicode::canonicallyEqual(a.name_.view(), b.name_.view()))
        return false;
    if (a.hasLeading_ && !unicode::canonicallyEqual(a.leading_.view(), b.leading_.view()))
        return false;
    switch (a.content_) {
    case SpdNode::Content::selfClosing:
        return true;
    case SpdNode::Content::leaf:
        return unicode::canonicallyEqual(a.text_.view(), b.text_.view());
    case SpdNode::Content::container:
        break;
    }
    if (a.block_ == b.block_)
        return true;
    if (a.closingWhitespace() != b.closingWhitespace()) {
        const auto x = a.closingWhitespace();
        const auto y = b.closingWhitespace();
        if (!x || !y || !unicode::canonicallyEqual(*x, *y))
            return false;
    }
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

const SpdNode* SpdNode::child(std::string_view name) const noexcept {
    for (const SpdNode& c : nodes()) {
        if (c.name() == name)
            return &c;
    }
    return nullptr;
}

std::vector<const SpdNode*> SpdNode::children(std::string_view name) const {
    std::vector<const SpdNode*> out;
    for (const SpdNode& c : nodes()) {
        if (c.name() == name)
            out.push_back(&c);
    }
    return out;
}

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
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == kMin)
            return std::nullopt;
        return -value;
    }
    return value;
}

std::int64_t SpdNode::intValue(std::string_view name, std::int64_t defaultValue) const noexcept {
    const SpdNode* c = child(name);
    if (!c || !c->isLeaf())
        return defaultValue;
    return parseInteger(c->text()).value_or(defaultValue);
}

void SpdNode::setChildText(std::string_view name, std::string_view text) {
    if (isContainer()) {
        // Look before unsharing, so an unchanged value costs no copy.
        const auto existing = nodes();
        for (std::size_t i = 0; i < existing.size(); ++i) {
            if (existing[i].name() != name)
                continue;
            if (existing[i].isLeaf() && existing[i].text() == text)
                return;
            mutableNodes()[i].setLeaf(text);
            return;
        }
        mutableNodes().push_back(leaf(name, text));
        return;
    }
    // A leaf or self-closing element becomes a container of the one new child.
    std::vector<SpdNode> children;
    children.push_back(leaf(name, text));
    setContainer(std::move(children), std::nullopt);
}

void SpdNode::replaceChild(std::string_view name, std::int64_t n, const SpdNode& node) {
    if (!isContainer() || n < 0)
        return;
    const auto existing = nodes();
    std::int64_t ordinal = 0;
    for (std::size_t i = 0; i < existing.size(); ++i) {
        if (existing[i].name() != name)
            continue;
        if (ordinal++ == n) {
            if (existing[i].sharesChildrenWith(node) && existing[i] == node)
                return;
            mutableNodes()[i] = node;
            return;
        }
    }
}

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

void SpdNode::write(int depth, std::string_view lineSeparator, std::string& out) const {
    const auto indent = [&](int d) {
        out += lineSeparator;
        out.append(static_cast<std::size_t>(d), '\t');
    };
    if (depth >= 1) {
        if (hasLeading_)
            out += leading_.view();
        else
            indent(depth);
    }
    switch (content_) {
    case Content::selfClosing:
        out += '<';
        out += name();
        out += "/>";
        return;
    case Content::leaf:
        out += '<';
        out += name();
        out += '>';
        out += text_.view();
        out += "</";
        out += name();
        out += '>';
        return;
    case Content::container:
        out += '<';
        out += name();
        out += '>';
        for (const SpdNode& c : nodes())
            c.write(depth + 1, lineSeparator, out);
        if (const auto ws = closingWhitespace())
            out += *ws;
        else
            indent(depth);
        out += "</";
        out += name();
        out += '>';
        return;
    }
}

} // namespace padwright
