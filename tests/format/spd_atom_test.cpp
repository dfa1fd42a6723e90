#include "format/spd_atom.h"
#include "format/spd_document.h"
#include "format/spd_node.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace padwright {
namespace {

using detail::atomCount;
using detail::kMaxAtomLength;
using detail::kMaxAtoms;

// A name of 40 bytes that no other number shares.
std::string longName(std::size_t i) {
    std::string name = "LongElementName_" + std::to_string(i);
    name.resize(40, 'x');
    return name;
}

// A whitespace run of 41 bytes that no other number shares: LF, then i in binary as spaces and
// TABs.
std::string longRun(std::size_t i) {
    std::string run = "\n";
    for (std::size_t bit = 0; bit < 40; ++bit)
        run += ((i >> bit) & 1) != 0 ? '\t' : ' ';
    return run;
}

// A root r holding count leaves, the i-th named name(i) with the text i, preceded by run(i).
template <class Name, class Run>
std::string document(std::size_t count, Name name, Run run) {
    std::string text = "<r>";
    for (std::size_t i = 0; i < count; ++i)
        text += run(i) + "<" + name(i) + ">" + std::to_string(i) + "</" + name(i) + ">";
    return text + "\n</r>\n";
}

// Reads, compares, looks up and writes back a document whose names and runs may lie outside the
// atom table, as any other.
template <class Name>
void expectUsable(const std::string& text, std::size_t count, Name name) {
    const SpdDocument doc = SpdDocument::parse(text);
    EXPECT_EQ(doc.serialize(), text);
    ASSERT_EQ(doc.root.nodes().size(), count);
    for (std::size_t i : {std::size_t{0}, count / 2, count - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.root.nodes()[i].name(), name(i));
        EXPECT_EQ(doc.root.intValue(name(i), -1), static_cast<std::int64_t>(i));
        EXPECT_EQ(doc.root.children(name(i)).size(), 1u);
    }
    EXPECT_EQ(doc.root.child(name(count)), nullptr);
    EXPECT_EQ(SpdDocument::parse(text).root, doc.root);

    // Edits by name reach the one element, and a copy keeps what it had.
    SpdNode copy = doc.root;
    copy.setChildText(name(1), "edited");
    EXPECT_EQ(copy.child(name(1))->text(), "edited");
    EXPECT_EQ(doc.root.child(name(1))->text(), "1");
    EXPECT_NE(copy, doc.root);
    copy.replaceChild(name(2), 0, SpdNode::leaf(name(2), "new"));
    EXPECT_EQ(copy.nodes()[2].text(), "new");
    EXPECT_EQ(copy.nodes()[2].leadingWhitespace(), std::nullopt);
    EXPECT_EQ(doc.root.nodes()[2].leadingWhitespace(), doc.root.nodes()[2].leadingWhitespace());
}

TEST(SpdAtomTest, LongNamesAndWhitespaceRunsStayInTheirNodes) {
    // The short names and runs of this test interned once, before counting.
    (void)SpdDocument::parse(document(3, longName, longRun));
    const SpdNode plain = SpdDocument::parse("<x>\n<r>1</r></x>").root.nodes()[0];
    const std::size_t before = atomCount();
    const std::size_t count = 2000;
    const std::string text = document(count, longName, longRun);
    expectUsable(text, count, longName);
    EXPECT_EQ(atomCount(), before);

    // Names and runs set through the node's own calls stay out of the table as well.
    SpdNode node = SpdNode::leaf(longName(count + 1), "1");
    node.setLeadingWhitespace(longRun(count + 1));
    node.setName(longName(count + 2));
    EXPECT_EQ(node.name(), longName(count + 2));
    EXPECT_EQ(node.leadingWhitespace(), longRun(count + 1));
    node.setName("r");
    EXPECT_EQ(node.leadingWhitespace(), longRun(count + 1));
    node.setLeadingWhitespace("\n");
    EXPECT_EQ(node.name(), "r");
    EXPECT_EQ(node, plain);
    EXPECT_EQ(atomCount(), before);

    // A name of the longest atom length still gets one, unless another test of this process
    // filled the table.
    const std::string longest(kMaxAtomLength, 'L');
    (void)SpdNode::leaf(longest, "");
    EXPECT_EQ(atomCount(), before < kMaxAtoms ? before + 1 : before);
}

TEST(SpdAtomTest, NamesMetOnceTheTableIsFullStayInTheirNodes) {
    const auto shortName = [](std::size_t i) { return "F" + std::to_string(i); };
    // Fills the table with names no other test uses.
    const std::size_t room = kMaxAtoms - atomCount();
    (void)SpdDocument::parse(document(room + 10, shortName, [](std::size_t) { return std::string("\n"); }));
    ASSERT_EQ(atomCount(), kMaxAtoms);

    const auto freshName = [](std::size_t i) { return "G" + std::to_string(i); };
    const auto freshRun = [](std::size_t i) { return std::string(1 + i % 5, ' '); };
    const std::size_t count = 500;
    expectUsable(document(count, freshName, freshRun), count, freshName);
    EXPECT_EQ(atomCount(), kMaxAtoms);
}

} // namespace
} // namespace padwright
