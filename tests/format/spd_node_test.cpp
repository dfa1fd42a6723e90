/*
 * Exercises SpdNode on small trees, parsed from text or built in code. A node has a name, optional
 * leading whitespace and one of three contents: text, children with optional closing whitespace,
 * or nothing. Copies share their children, so many tests keep an original, edit a copy through its
 * setters or a NodesEditor, and check that the original still reads as before. Absent whitespace
 * is filled in by write() from the depth and the separator, and equality tells it from an empty
 * run.
 */
#include "format/spd_document.h"
#include "format/spd_node.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace padwright {
namespace {

// Returns the root by value, so the node outlives the document it was read with.
SpdNode parse(const std::string& bytes) { return SpdDocument::parse(bytes).root; }

TEST(SpdNodeTest, EqualityIsStructuralWithCanonicalTexts) {
    // é as one scalar and as e + combining acute are the same text.
    EXPECT_EQ(SpdNode::leaf("Nm", "caf\xC3\xA9"), SpdNode::leaf("Nm", "cafe\xCC\x81"));
    EXPECT_EQ(SpdNode::leaf("\xC3\xA9", "1"), SpdNode::leaf("e\xCC\x81", "1"));
    EXPECT_NE(SpdNode::leaf("Nm", "cafe"), SpdNode::leaf("Nm", "caf\xC3\xA9"));

    // Whitespace alone makes nodes unequal; absent equals only absent.
    EXPECT_NE(parse("<a>\n\t<b>1</b>\n</a>"), parse("<a>\n  <b>1</b>\n</a>"));
    EXPECT_NE(parse("<a><b>1</b></a>"), SpdNode::container("a", {SpdNode::leaf("b", "1")}, ""));
    // Absent and empty whitespace are different states: made starts with none, while read has an
    // empty run because its tag stood at the very start. Setting "" removes the last difference.
    SpdNode made = SpdNode::leaf("a", "1");
    SpdNode read = parse("<a>1</a>");
    EXPECT_NE(made, read);
    made.setLeadingWhitespace("");
    EXPECT_EQ(made, read);

    // Same case of content is required.
    EXPECT_NE(parse("<a></a>"), parse("<a/>"));
    EXPECT_EQ(parse("<a/>"), parse("<a/>"));
}

TEST(SpdNodeTest, IntValueAcceptsOnlyPlainDecimalIntegers) {
    struct Case {
        std::string bytes;
        std::int64_t value;
    };
    // One sign and leading zeros are accepted; a blank after the digits, a second sign or a
    // fraction is not. One past the maximum of std::int64_t yields the fallback 100 and is not
    // clamped. With two n the first counts, and an n that is missing, self-closing or a container
    // falls back too.
    const Case cases[] = {
        {"<r><n>+7</n></r>", 7},
        {"<r><n>-1</n></r>", -1},
        {"<r><n>007</n></r>", 7},
        {"<r><n>-9223372036854775808</n></r>", INT64_MIN},
        {"<r><n>9223372036854775807</n></r>", INT64_MAX},
        {"<r><n>7 </n></r>", 100},
        {"<r><n></n></r>", 100},
        {"<r><n>0x10</n></r>", 100},
        {"<r><n>1.5</n></r>", 100},
        {"<r><n>9223372036854775808</n></r>", 100},
        {"<r><n>-</n></r>", 100},
        {"<r><n>+-1</n></r>", 100},
        {"<r><m>5</m></r>", 100},
        {"<r><n><x>1</x></n></r>", 100},
        {"<r><n/></r>", 100},
        {"<r><n>3</n><n>4</n></r>", 3},
        {"<r>5</r>", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(parse(c.bytes).intValue("n", 100), c.value);
    }
}

TEST(SpdNodeTest, ChildLookupsSeeOnlyDirectChildrenByExactName) {
    const SpdNode root = parse("<r><a>1</a><A>2</A><b><a>3</a></b><a>4</a></r>");
    ASSERT_NE(root.child("a"), nullptr);
    EXPECT_EQ(root.child("a")->text(), "1");
    EXPECT_EQ(root.child("c"), nullptr);
    // The pointers lead to the children inside root, in document order, so root has to outlive
    // them.
    const auto as = root.children("a");
    ASSERT_EQ(as.size(), 2u);
    EXPECT_EQ(as[1]->text(), "4");
    EXPECT_TRUE(parse("<r>1</r>").children("r").empty());
    EXPECT_TRUE(parse("<r/>").children("a").empty());
}

TEST(SpdNodeTest, SetChildTextRewritesInPlaceOrAppends) {
    SpdNode root = parse("<r>\n\t<a>\n\t\t<x>1</x>\n\t</a>\n\t<b>2</b>\n</r>");
    root.setChildText("a", "9");
    // No c exists, so one is appended without whitespace, and write() puts the separator and one
    // TAB before it.
    root.setChildText("c", "3");
    std::string out;
    root.write(0, "\n", out);
    EXPECT_EQ(out, "<r>\n\t<a>9</a>\n\t<b>2</b>\n\t<c>3</c>\n</r>");

    // A leaf receiver becomes a container of the one new, indented child.
    SpdNode leaf = parse("<n>3</n>");
    leaf.setChildText("c", "v");
    EXPECT_TRUE(leaf.isContainer());
    EXPECT_EQ(leaf.closingWhitespace(), std::nullopt);
    out.clear();
    leaf.write(0, "\r\n", out);
    // Neither c nor the closing tag has whitespace of its own, so both use the separator passed
    // in: CR LF and one TAB for c at depth 1, CR LF alone for the tag at depth 0.
    EXPECT_EQ(out, "<n>\r\n\t<c>v</c>\r\n</n>");

    SpdNode empty = parse("<n/>");
    empty.setChildText("c", "v");
    ASSERT_EQ(empty.nodes().size(), 1u);
}

TEST(SpdNodeTest, ReplaceChildCountsOnlyNamedChildren) {
    SpdNode root = parse("<r><p>0</p><q>x</q><p>1</p></r>");
    const SpdNode before = root;
    // The index counts children named p and skips q, so number 1 is the third child.
    root.replaceChild("p", 1, SpdNode::leaf("p", "new"));
    EXPECT_EQ(root.children("p")[1]->text(), "new");
    EXPECT_EQ(root.children("p")[1]->leadingWhitespace(), std::nullopt);
    EXPECT_EQ(root.nodes()[1].name(), "q");
    EXPECT_EQ(before.children("p")[1]->text(), "1");

    // With two children named p the valid numbers are 0 and 1. One below and one above must leave
    // the node unchanged and throw nothing.
    for (std::int64_t n : {-1, 2}) {
        SpdNode copy = before;
        copy.replaceChild("p", n, SpdNode::leaf("p", "new"));
        EXPECT_EQ(copy, before) << n;
    }
    SpdNode leaf = parse("<r>1</r>");
    leaf.replaceChild("r", 0, SpdNode::leaf("r", "2"));
    EXPECT_EQ(leaf, parse("<r>1</r>"));
}

TEST(SpdNodeTest, ReplaceChildTakesTheGivenNodesOwnSpelling) {
    // The replacement shares the children and differs only in a canonically equivalent name.
    SpdNode root = parse("<r><caf\xC3\xA9><x>1</x></caf\xC3\xA9></r>");
    SpdNode replacement = root.nodes()[0];
    replacement.setName("cafe\xCC\x81");
    ASSERT_TRUE(replacement.sharesChildrenWith(root.nodes()[0]));
    // The two nodes compare equal and share their children, so a check for equality would call
    // this write needless. It still has to happen, or the old spelling would stay.
    root.replaceChild("caf\xC3\xA9", 0, replacement);
    EXPECT_EQ(root.nodes()[0].name(), "cafe\xCC\x81");
}

TEST(SpdNodeTest, DecodeNameStopsAtTheFirstZeroOrInvalidCode) {
    struct Case {
        std::vector<std::string> codes; // "" = element missing
        int count;
        std::string name;
    };
    // 55296 is 0xD800, the first surrogate, and 1114112 is 0x110000, one past the last code point,
    // so both end the name as 0 does. 128512 is U+1F600 and takes four bytes of UTF-8, 233 takes
    // two. Blanks at the end stay in the name.
    const Case cases[] = {
        {{"75", "105", "116", "32", "49", "32", "32", "32"}, 8, "Kit 1   "},
        {{"72", "0", "73"}, 3, "H"},
        {{"72", "", "73"}, 3, "H"},
        {{"72", "55296", "73"}, 3, "H"},
        {{"72", "-5", "73"}, 3, "H"},
        {{"72", "1114112", "73"}, 3, "H"},
        {{"72", "x", "73"}, 3, "H"},
        {{"128512", "233"}, 2, "\xF0\x9F\x98\x80\xC3\xA9"},
        {{"65", "66", "67"}, 2, "AB"},
        {{}, 12, ""},
    };
    for (const Case& c : cases) {
        std::string bytes = "<r>";
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            // A missing code leaves a gap in the numbering: 72, nothing, 73 gives Nm0 and Nm2, and
            // decoding stops at the gap although Nm2 exists.
            if (!c.codes[i].empty())
                bytes += "<Nm" + std::to_string(i) + ">" + c.codes[i] + "</Nm" + std::to_string(i) + ">";
        }
        bytes += "</r>";
        SCOPED_TRACE(bytes);
        EXPECT_EQ(parse(bytes).decodeName("Nm", c.count), c.name);
    }
    EXPECT_EQ(parse("<r>75</r>").decodeName("Nm", 8), "");
}

TEST(SpdNodeTest, EncodeNameWritesOneCodePerScalarPaddedWithZero) {
    SpdNode root = parse("<r>\n\t<Nm0>1</Nm0>\n\t<Other>x</Other>\n</r>");
    // Four letters and a count of 8 put codes into Nm0 to Nm3 and zeros into Nm4 to Nm7;
    // decodeName later stops at the first zero.
    root.encodeName("Kick", "Nm", 8);
    const std::vector<std::string> expected = {"75", "105", "99", "107", "0", "0", "0", "0"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(root.child("Nm" + std::to_string(i))->text(), expected[static_cast<std::size_t>(i)]);
    // Nm0 was rewritten in place, the rest appended after Other in index order.
    EXPECT_EQ(root.nodes()[0].name(), "Nm0");
    EXPECT_EQ(root.nodes()[1].name(), "Other");
    EXPECT_EQ(root.nodes()[2].name(), "Nm1");
    EXPECT_EQ(root.decodeName("Nm", 8), "Kick");

    SpdNode a = SpdNode::container("r");
    // 13 characters for 12 places: the last r is cut off, and no zero follows the final code, so
    // decoding ends by its count.
    a.encodeName("Thirteen char", "Nm", 12);
    EXPECT_EQ(a.decodeName("Nm", 12), "Thirteen cha");
    EXPECT_EQ(a.child("Nm12"), nullptr);

    SpdNode composed = SpdNode::container("r");
    // The text is not normalized before it is split: the single é gives 233, while e with a
    // combining accent gives 101 and 769, though node equality treats the two spellings as the
    // same.
    composed.encodeName("\xC3\xA9", "Nm", 2);
    EXPECT_EQ(composed.child("Nm0")->text(), "233");
    SpdNode decomposed = SpdNode::container("r");
    decomposed.encodeName("e\xCC\x81", "Nm", 2);
    EXPECT_EQ(decomposed.child("Nm0")->text(), "101");
    EXPECT_EQ(decomposed.child("Nm1")->text(), "769");

    SpdNode none = SpdNode::container("r");
    none.encodeName("abc", "Nm", 0);
    EXPECT_TRUE(none.nodes().empty());
}

TEST(SpdNodeTest, UnchangedWritesKeepSharedStorage) {
    const SpdNode original = parse("<r><a>1</a><p><x>2</x></p></r>");
    SpdNode copy = original;
    // The text is already 1, and the next call puts back an equal child, so neither may separate
    // the shared storage.
    copy.setChildText("a", "1");
    copy.replaceChild("p", 0, *original.child("p"));
    EXPECT_TRUE(copy.sharesChildrenWith(original));
    copy.setChildText("a", "2");
    EXPECT_FALSE(copy.sharesChildrenWith(original));
    EXPECT_EQ(original.child("a")->text(), "1");
}

TEST(SpdNodeTest, LongTextsSurviveCopiesAndMoves) {
    const std::string longText(1000, 'z');
    SpdNode a = SpdNode::leaf("averyveryverylongelementname", longText);
    SpdNode b = a;
    SpdNode c = std::move(a);
    EXPECT_EQ(b.text(), longText);
    EXPECT_EQ(c.name(), "averyveryverylongelementname");
    b = c;
    c.setLeaf("short");
    EXPECT_EQ(b.text(), longText);
}

TEST(SpdNodeTest, TextMayBeSetFromAViewOfItself) {
    // Short texts are held inline, long ones on the heap; both must be read before they are replaced.
    for (const std::string& text : {std::string("12345"), std::string(40, 'x') + "tail"}) {
        SCOPED_TRACE(text.size());
        SpdNode leaf = SpdNode::leaf("a", text);
        // The argument points into the very text being replaced, so it has to be read before that
        // text is freed or overwritten: 12345 becomes 2345.
        leaf.setLeaf(leaf.text().substr(1));
        EXPECT_EQ(leaf.text(), text.substr(1));

        SpdNode root = SpdNode::container("r", {SpdNode::leaf("p", text)});
        root.setChildText("p", root.child("p")->text().substr(2));
        EXPECT_EQ(root.child("p")->text(), text.substr(2));
    }
}

TEST(SpdNodeTest, NodeCanBeAssignedOneOfItsOwnDescendants) {
    const std::string longText(40, 'y');
    SpdNode root = SpdNode::container("r", {SpdNode::container("c", {SpdNode::leaf("d", longText)})});
    root = root.editNodes().take(0);
    EXPECT_EQ(root.name(), "c");
    ASSERT_EQ(root.nodes().size(), 1u);
    EXPECT_EQ(root.nodes()[0].text(), longText);

    // The source lives among the children that root gives up, so the assignment has to get hold of
    // it before they are released.
    root = root.nodes()[0];
    EXPECT_EQ(root, SpdNode::leaf("d", longText));
}

TEST(SpdNodeTest, EditsOfACopyNeverReachTheOriginal) {
    const std::string text = "<r>\n\t<Nm0>65</Nm0>\n\t<b>1</b>\n\t<c>\n\t\t<d>2</d>\n\t</c>\n</r>";
    // Each entry runs on a fresh copy of one original. Index 2 is c, after Nm0 and b, and the
    // nested entries change something below it, to test sharing one level further down.
    const std::vector<std::pair<const char*, void (*)(SpdNode&)>> edits = {
        {"setChildText", [](SpdNode& n) { n.setChildText("b", "2"); }},
        {"setChildText appends", [](SpdNode& n) { n.setChildText("e", "x"); }},
        {"replaceChild", [](SpdNode& n) { n.replaceChild("c", 0, SpdNode::leaf("c", "3")); }},
        {"encodeName", [](SpdNode& n) { n.encodeName("Zed", "Nm", 3); }},
        {"setClosingWhitespace", [](SpdNode& n) { n.setClosingWhitespace("\r\n"); }},
        {"editNodes", [](SpdNode& n) { n.editNodes().pop_back(); }},
        {"nested setChildText", [](SpdNode& n) { n.editNodes().edit(2, [](SpdNode& c) { c.setChildText("d", "9"); }); }},
        {"nested setClosingWhitespace",
         [](SpdNode& n) { n.editNodes().edit(2, [](SpdNode& c) { c.setClosingWhitespace(" "); }); }},
        {"setLeaf", [](SpdNode& n) { n.setLeaf("t"); }},
        {"setSelfClosing", [](SpdNode& n) { n.setSelfClosing(); }},
    };
    const SpdNode original = parse(text);
    const SpdNode child = *original.child("c");
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        SpdNode copy = original;
        edit(copy);
        std::string edited;
        copy.write(0, "\n", edited);
        // Without this, an edit that does nothing would let the checks below pass for no reason.
        EXPECT_NE(edited, text) << "the edit changes the copy";
        std::string unchanged;
        original.write(0, "\n", unchanged);
        EXPECT_EQ(unchanged, text);
        EXPECT_EQ(*original.child("c"), child);
    }
}

// A copy taken while an editor of the children is held, or from inside one of its edits, keeps
// the children it had: the editor cannot reach it.
TEST(SpdNodeTest, ACopyTakenWhileEditingKeepsItsChildren) {
    using Editor = SpdNode::NodesEditor;
    const std::string text = "<r>\n\t<a>1</a>\n\t<b>2</b>\n\t<c>\n\t\t<d>3</d>\n\t</c>\n</r>";
    const std::vector<std::pair<const char*, void (*)(Editor&)>> edits = {
        {"push_back", [](Editor& e) { e.push_back(SpdNode::leaf("e", "4")); }},
        {"insert", [](Editor& e) { e.insert(0, SpdNode::leaf("e", "4")); }},
        {"replace", [](Editor& e) { e.replace(1, SpdNode::leaf("b", "9")); }},
        {"erase", [](Editor& e) { e.erase(0); }},
        {"pop_back", [](Editor& e) { e.pop_back(); }},
        {"clear", [](Editor& e) { e.clear(); }},
        {"take", [](Editor& e) { (void)e.take(1); }},
        {"edit", [](Editor& e) { e.edit(2, [](SpdNode& c) { c.setChildText("d", "9"); }); }},
        {"nested edit",
         [](Editor& e) { e.edit(2, [](SpdNode& c) { c.editNodes().edit(0, [](SpdNode& d) { d.setLeaf("9"); }); }); }},
    };
    const SpdNode original = parse(text);
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        SpdNode node = original;
        // Held across the copies taken below, so a copy made after one edit must not be reached by
        // the next.
        Editor editor = node.editNodes();
        edit(editor);
        const SpdNode afterFirst = node;
        ASSERT_NE(afterFirst, original) << "the edit changes the node";
        // Copies taken while the editor is held, before each further edit.
        edit(editor);
        EXPECT_EQ(original, parse(text));
        const SpdNode afterSecond = node;
        edit(editor);
        // Builds the expected states again with no copies in between: one edit has to give
        // afterFirst, two edits afterSecond.
        SpdNode replay = original;
        Editor replayEditor = replay.editNodes();
        edit(replayEditor);
        EXPECT_EQ(afterFirst, replay);
        edit(replayEditor);
        EXPECT_EQ(afterSecond, replay);
    }

    // From inside an edit, a copy sees the child as taken out, and never the edit.
    SpdNode node = original;
    SpdNode inside;
    // edit() takes b out of node, hands it to the callback and puts it back afterwards. Meanwhile
    // its place holds a node without text, and that is what inside copies at 1, while c at 2 is
    // untouched.
    node.editNodes().edit(1, [&](SpdNode& b) {
        inside = node;
        b.setLeaf("9");
    });
    EXPECT_EQ(node.child("b")->text(), "9");
    EXPECT_EQ(inside.nodes()[1].text(), "");
    EXPECT_EQ(inside.nodes()[2], original.nodes()[2]);
}

// An edit that throws leaves the child as the edit left it, in its place.
TEST(SpdNodeTest, AnEditThatThrowsPutsTheChildBack) {
    SpdNode node = parse("<r><a>1</a><b>2</b></r>");
    EXPECT_THROW(node.editNodes().edit(0,
                                       [](SpdNode& a) {
                                           // The text changes before the throw, which tells the
                                           // outcomes apart: 5 if the child is put back, 1 if the
                                           // edit were undone, no text if its place stayed empty.
                                           a.setLeaf("5");
                                           throw std::runtime_error("stop");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(node, parse("<r><a>5</a><b>2</b></r>"));
}

TEST(SpdNodeTest, AssignmentAcrossTheThreeKindsOfContent) {
    const std::string longText(64, 'q');
    const std::vector<SpdNode> kinds = {
        SpdNode::leaf("a", "short"),
        SpdNode::leaf("b", longText),
        SpdNode::container("c", {SpdNode::leaf("x", longText), SpdNode::selfClosing("y")}, "\n"),
        SpdNode::selfClosing("d"),
    };
    // Runs all 16 ordered pairs, equal ones included, so each content replaces each other one by
    // copy and by move.
    for (const SpdNode& from : kinds) {
        for (const SpdNode& to : kinds) {
            SCOPED_TRACE(std::string(to.name()) + " = " + std::string(from.name()));
            SpdNode target = to;
            target = from;
            EXPECT_EQ(target, from);
            SpdNode source = from;
            SpdNode moved = to;
            moved = std::move(source);
            EXPECT_EQ(moved, from);
            SpdNode constructed(std::move(moved));
            EXPECT_EQ(constructed, from);
            // Through the reference this is a self-assignment, which must leave the node as it
            // was.
            const SpdNode& self = target;
            target = self;
            EXPECT_EQ(target, from);
        }
    }
    // After all rounds the sources still hold their long texts, so no target has released or
    // changed what it shared with them.
    EXPECT_EQ(kinds[1].text(), longText);
    EXPECT_EQ(kinds[2].nodes()[0].text(), longText);
}

} // namespace
} // namespace padwright
