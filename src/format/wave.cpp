/*
 * Vets relative paths and reads or edits samples and tags through their element trees. Values are
 * decoded from the tree on demand, so the node is the only store. Tag edits work on copies, which
 * replaceTags writes back by index.
 */
#include "format/wave.h"

#include <cstdio>
#include <string>

namespace padwright {

bool isUsablePath(std::string_view path) {
    if (path.empty() || path.front() == '/')
        return false;
    // A NUL byte would cut the path short when it reaches the file system, which could turn a
    // harmless component into "..".
    if (path.find('\0') != std::string_view::npos)
        return false;
    std::size_t begin = 0;
    // The bound includes path.size() so that the empty component after a trailing slash is visited
    // too; the next begin then ends the loop. Only a whole component counts: "a/../b" is refused,
    // "a..b" is accepted.
    while (begin <= path.size()) {
        const std::size_t slash = path.find('/', begin);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (path.substr(begin, end - begin) == "..")
            return false;
        begin = end + 1;
    }
    return true;
}

std::string Wave::path() const {
    if (const SpdNode* stored = node.child("Path"))
        return stored->isLeaf() ? std::string(stored->text()) : std::string();
    // Without a Path element, bank 3 and name Kick give "03/Kick.wav"; a bank of three digits is
    // not cut.
    char bank2[32];
    std::snprintf(bank2, sizeof bank2, "%02lld/", static_cast<long long>(bank));
    return bank2 + name() + ".wav";
}

void Wave::copyTimingParameters(const SpdNode& source) {
    // The temporary Wave holds its own copy of the source, so its accessors supply the defaults: a
    // missing Tempo is written as 1200.
    const Wave from{0, 0, source, false, false};
    node.setChildText("Tempo", std::to_string(from.tempo()));
    node.setChildText("Beat", std::to_string(from.beat()));
    node.setChildText("Start", std::to_string(from.start()));
    node.setChildText("End", std::to_string(from.end()));
}

std::vector<Tag> TagList::tags() const {
    std::vector<Tag> result;
    // The index counts TagPrm children only, as replaceChild expects it.
    std::int64_t index = 0;
    for (const SpdNode* child : node.children("TagPrm"))
        result.push_back(Tag{index++, *child});
    return result;
}

std::int64_t TagList::count() const {
    return static_cast<std::int64_t>(node.children("TagPrm").size());
}

std::string TagList::name(std::int64_t n) const {
    const std::vector<const SpdNode*> all = node.children("TagPrm");
    if (n < 0 || n >= static_cast<std::int64_t>(all.size()))
        return {};
    return all[static_cast<std::size_t>(n)]->decodeName("Nm", Tag::kNameLength);
}

void TagList::setName(std::string_view name, std::int64_t n) {
    if (n < 0 || n >= count())
        return;
    std::vector<Tag> all = tags();
    all[static_cast<std::size_t>(n)].node.encodeName(name, "Nm", Tag::kNameLength);
    replaceTags(all);
}

void TagList::replaceTags(const std::vector<Tag>& tags) {
    // replaceChild skips an index that has no TagPrm.
    for (const Tag& tag : tags)
        node.replaceChild("TagPrm", tag.index, tag.node);
}

} // namespace padwright
