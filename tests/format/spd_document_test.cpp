/*
 * Parses literal byte strings and compares the tree, the error or the bytes written back with
 * literal expectations. Malformed input has to raise SpdParseError with an exact kind, offset and
 * message. Readable input becomes a tree of nodes under root, plus trailing bytes and a line
 * separator, and serialize() turns these back into bytes. Elements that were read keep their
 * whitespace, while elements made in code get theirs from their depth and the file's separator.
 */
#include "format/spd_document.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace padwright {
namespace {

struct ErrorCase {
    std::string bytes;
    SpdParseError::Kind kind;
    std::string expected;
    // Counted in bytes from 0. For an unexpected byte it is where the wanted markup should stand,
    // which may be the end of the input: "<a><b>1</b>" has 11 bytes and fails at 11. For an
    // unterminated element it is where the unfinished part begins: 1 for the name in "<ab", 4 for
    // the text after the blank in "<a> 12 ".
    std::int64_t at;
    std::string text;
};

TEST(SpdDocumentTest, MalformedFilesFailWithKindOffsetAndText) {
    // Inside an element, "</" that does not begin its own closing tag is read as a child with an
    // empty name. So "</c>" in "<a><b/></c>" starts at 7 and fails at 8, where "/>" should follow,
    // and "</a >" fails the same way at 4.
    const ErrorCase cases[] = {
        {"", SpdParseError::Kind::empty, "", 0, "Empty document"},
        {" ", SpdParseError::Kind::unexpectedByte, "<", 0, "Expected '<' at byte offset 0"},
        {"\xEF\xBB\xBF<a/>", SpdParseError::Kind::unexpectedByte, "<", 0, "Expected '<' at byte offset 0"},
        {"<a>", SpdParseError::Kind::unterminated, "</a>", 3,
         "Unterminated element, expected '</a>' starting at byte offset 3"},
        {"<ab", SpdParseError::Kind::unterminated, ">", 1,
         "Unterminated element, expected '>' starting at byte offset 1"},
        {"<a/b>", SpdParseError::Kind::unexpectedByte, "/>", 2, "Expected '/>' at byte offset 2"},
        {"<a><b>1</b>", SpdParseError::Kind::unexpectedByte, "<", 11, "Expected '<' at byte offset 11"},
        {"<a> <b/>x</a>", SpdParseError::Kind::unexpectedByte, "<", 8, "Expected '<' at byte offset 8"},
        {"<a><b/></c>", SpdParseError::Kind::unexpectedByte, "/>", 8, "Expected '/>' at byte offset 8"},
        {"<a> 12 ", SpdParseError::Kind::unterminated, "</a>", 4,
         "Unterminated element, expected '</a>' starting at byte offset 4"},
        {"<a></a >", SpdParseError::Kind::unexpectedByte, "/>", 4, "Expected '/>' at byte offset 4"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        try {
            (void)SpdDocument::parse(c.bytes);
            ADD_FAILURE() << "parsed";
        } catch (const SpdParseError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.expected(), c.expected);
            if (c.kind == SpdParseError::Kind::unterminated) {
                EXPECT_EQ(e.terminator(), c.expected);
            }
            EXPECT_EQ(e.at(), c.at);
            EXPECT_EQ(e.description(), c.text);
        }
    }
}

TEST(SpdDocumentTest, HostileNestingIsRefusedBeforeTheStackIsAtRisk) {
    // Far past the limit and without a closing tag, so the depth has to be checked on the way
    // down; a check made after reading the children would come too late.
    const int levels = 100000;
    std::string bytes;
    for (int i = 0; i < levels; ++i)
        bytes += "<a>";
    try {
        (void)SpdDocument::parse(bytes);
        ADD_FAILURE() << "parsed";
    } catch (const SpdParseError& e) {
        EXPECT_EQ(e.kind(), SpdParseError::Kind::tooDeep);
        // The root is level 0 and level 256 is still allowed, so 257 opening tags of 3 bytes pass
        // and the next one, at byte 3 * 257 = 771, is refused.
        EXPECT_EQ(e.at(), 3 * (SpdDocument::kMaxDepth + 1));
        EXPECT_EQ(e.description(), "Elements nested deeper than 256 levels at byte offset 771");
    }

    // Nesting up to the limit still reads.
    std::string deep;
    for (int i = 0; i <= SpdDocument::kMaxDepth; ++i)
        deep += "<a>";
    deep += "x";
    for (int i = 0; i <= SpdDocument::kMaxDepth; ++i)
        deep += "</a>";
    EXPECT_EQ(SpdDocument::parse(deep).serialize(), deep);
}

TEST(SpdDocumentTest, ReadsTheTreeWithItsWhitespace) {
    const std::string bytes = "<a>\n\t<b>1</b>\n</a>\r\n";
    const SpdDocument doc = SpdDocument::parse(bytes);
    EXPECT_EQ(doc.root.name(), "a");
    // The root was read, so its whitespace is present though empty; nullopt marks a node made in
    // code. A blank before the root would have been refused.
    EXPECT_EQ(doc.root.leadingWhitespace(), std::optional<std::string_view>(""));
    ASSERT_TRUE(doc.root.isContainer());
    ASSERT_EQ(doc.root.nodes().size(), 1u);
    const SpdNode& b = doc.root.nodes()[0];
    EXPECT_EQ(b.name(), "b");
    // A whitespace run belongs to the element that follows it. The run before the closing tag has
    // no such element, so the parent holds it as closing whitespace.
    EXPECT_EQ(b.leadingWhitespace(), std::optional<std::string_view>("\n\t"));
    EXPECT_TRUE(b.isLeaf());
    EXPECT_EQ(b.text(), "1");
    EXPECT_EQ(doc.root.closingWhitespace(), std::optional<std::string_view>("\n"));
    EXPECT_EQ(doc.trailingBytes, "\r\n");
    // The first LF follows ">", so the separator is LF although the file ends in CR LF.
    EXPECT_EQ(doc.lineSeparator, "\n");
    EXPECT_EQ(doc.serialize(), bytes);
}

TEST(SpdDocumentTest, OddButValidShapes) {
    // The name is everything between the brackets.
    SpdDocument doc = SpdDocument::parse("<x y=\"1\">v</x y=\"1\">");
    EXPECT_EQ(doc.root.name(), "x y=\"1\"");
    EXPECT_EQ(doc.root.text(), "v");

    // Text followed by markup is one leaf, markup included.
    doc = SpdDocument::parse("<a>x<b>y</b></a>");
    // The first byte after the opening tag that is not whitespace decides: anything but '<' makes
    // a leaf, whose text runs up to that leaf's own closing tag.
    EXPECT_TRUE(doc.root.isLeaf());
    EXPECT_EQ(doc.root.text(), "x<b>y</b>");

    // "</>" alone is a self-closing child with the empty name.
    doc = SpdDocument::parse("<a></></a>");
    ASSERT_EQ(doc.root.nodes().size(), 1u);
    EXPECT_TRUE(doc.root.nodes()[0].isSelfClosing());
    EXPECT_EQ(doc.root.nodes()[0].name(), "");

    doc = SpdDocument::parse("<a/>junk");
    EXPECT_TRUE(doc.root.isSelfClosing());
    EXPECT_EQ(doc.trailingBytes, "junk");
    EXPECT_EQ(doc.serialize(), "<a/>junk");
}

TEST(SpdDocumentTest, OnlySpaceTabLineFeedAndCarriageReturnAreWhitespace) {
    // Vertical tab, form feed and a no-break space start leaf text, and cannot stand between children.
    for (const std::string space : {"\v", "\f", "\xC2\xA0"}) {
        SCOPED_TRACE(space);
        const SpdDocument leaf = SpdDocument::parse("<a>" + space + "<b/></a>");
        EXPECT_TRUE(leaf.root.isLeaf());
        EXPECT_EQ(leaf.root.text(), space + "<b/>");
        // Both offsets point at the first byte of the run: "<a><b/>" takes 7 bytes, and before the
        // root the run stands at 0.
        for (const auto& [bytes, at] : {std::pair{"<a><b/>" + space + "<c/></a>", 7}, std::pair{space + "<a/>", 0}}) {
            try {
                (void)SpdDocument::parse(bytes);
                ADD_FAILURE() << "parsed " << bytes;
            } catch (const SpdParseError& e) {
                EXPECT_EQ(e.description(), "Expected '<' at byte offset " + std::to_string(at));
            }
        }
    }
    const SpdDocument doc = SpdDocument::parse("<a> \t\r\n<b/> \t\r\n</a>");
    EXPECT_EQ(doc.root.nodes()[0].leadingWhitespace(), std::optional<std::string_view>(" \t\r\n"));
    EXPECT_EQ(doc.root.closingWhitespace(), std::optional<std::string_view>(" \t\r\n"));
}

TEST(SpdDocumentTest, RoundTripIsByteExact) {
    const std::string files[] = {
        "<Kit>\r\n\t<Nm0>75</Nm0>\r\n\t<PadPrm>\r\n\t\t<Wv>200</Wv>\r\n\t</PadPrm>\r\n</Kit>\r\n",
        "<a>\n\t<b>1</b>\r\n\t<c/>\r\t<d>x </d>\n</a>",
        "<a><b></b><c>x\n\n</c></a>\n\n<trailing>stuff</trailing>",
        "<a>\n\t<b/>\n</a>",
        "<a>  \t<b>1</b>  </a>\xFF\xFE",
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(SpdDocument::parse(bytes).serialize(), bytes);
    }
}

TEST(SpdDocumentTest, RoundTripDiffersOnlyInTheThreeKnownWays) {
    struct Case {
        std::string in;
        // Empty marks an input that has to be refused; a root that was read is never written as
        // zero bytes.
        std::string out;
    };
    // Repair ends with the root: in the third case the inner \xC3 becomes U+FFFD and the trailing
    // one stays raw. The whitespace-only body keeps both tags and does not turn into "<a/>".
    const Case cases[] = {
        {"<a> 5</a>", "<a>5</a>"},                 // leading whitespace of a leaf is dropped
        {"<a>  </a>", "<a></a>"},                  // a whitespace-only body becomes empty
        {"<a>\xC3</a>\xC3", "<a>\xEF\xBF\xBD</a>\xC3"}, // invalid UTF-8 inside the root is repaired
        {"<a\xFF>1</a\xFF>", ""},                  // the repaired name never matches its raw closing tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        if (c.out.empty()) {
            EXPECT_THROW((void)SpdDocument::parse(c.in), SpdParseError);
            continue;
        }
        EXPECT_EQ(SpdDocument::parse(c.in).serialize(), c.out);
    }
}

TEST(SpdDocumentTest, EachMaximalInvalidSequenceBecomesOneReplacementCharacter) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string raw;
        std::string text;
    };
    // Bytes merge into one U+FFFD as long as they are the start of a sequence that could still
    // become valid. E2 82 could, so it gives one; C0, or ED followed by A0, could not, so each
    // byte is replaced on its own.
    const Case cases[] = {
        {std::string("\xE2\x82") + "A", fffd + "A"},        // a truncated sequence is one
        {"\xF0\x9F\x98", fffd},                             // however long its valid start
        {"\xC0\xAF", fffd + fffd},                          // an overlong form: each byte
        {"\xED\xA0\x80", fffd + fffd + fffd},               // a surrogate: each byte
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},    // above U+10FFFF: each byte
        {std::string("\x80\x80") + "b", fffd + fffd + "b"}, // stray continuation bytes
        {"\xC3\xA9", "\xC3\xA9"},                           // valid text is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // The opening tag has the raw name and the closing tag the repaired one, because the
        // parser looks for the closing tag of the name as repaired. With the raw name in both
        // places the element would not end.
        const SpdDocument doc = SpdDocument::parse("<a><" + c.raw + ">" + c.raw + "</" + c.text + "></a>");
        ASSERT_EQ(doc.root.nodes().size(), 1u);
        EXPECT_EQ(doc.root.nodes()[0].name(), c.text);
        EXPECT_EQ(doc.root.nodes()[0].text(), c.text);
    }
}

// Found by fuzzing: a name holding U+FFFD (read as such, or repaired from invalid UTF-8) and a
// text holding a raw look-alike of its closing tag. Repaired, the text would spell the closing
// tag, and written back it would end the element early: as the root the rest became trailing
// bytes, nested the file no longer read.
TEST(SpdDocumentTest, TextThatReadsAsItsClosingTagOnceRepairedIsRefused) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string closingTag;
        // Where the text starts, after any leading whitespace. First case: "<", the three bytes of
        // U+FFFD and ">" make 5. Last case: "<a>" is 3, the next tag 7, CR LF and a blank 3, so x
        // stands at 13.
        std::int64_t at;
    };
    // In the first two cases the raw "</\xFF>" does not match the closing tag, so the text runs
    // past it; repair then turns FF into U+FFFD and the text spells that tag. In the last case C3
    // before c is a truncated sequence and becomes one U+FFFD.
    const Case cases[] = {
        {"<" + fffd + ">x</\xFF>y</" + fffd + ">", "</" + fffd + ">", 5},
        {"<a><\xFF>x</\xFF>x</" + fffd + "></a>", "</" + fffd + ">", 6},
        {"<a><b" + fffd + "c>\r\n x</b\xC3" + "c></b" + fffd + "c></a>", "</b" + fffd + "c>", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        try {
            (void)SpdDocument::parse(c.bytes);
            ADD_FAILURE() << "parsed";
        } catch (const SpdParseError& e) {
            EXPECT_EQ(e.kind(), SpdParseError::Kind::closingTagInText);
            EXPECT_EQ(e.expected(), c.closingTag);
            EXPECT_EQ(e.at(), c.at);
            EXPECT_EQ(e.description(), "Invalid UTF-8 in the text starting at byte offset " + std::to_string(c.at) +
                                           " reads as its closing tag '" + c.closingTag + "'");
        }
    }

    // Repaired texts that spell no closing tag of their element still read and round-trip.
    const std::string fine[] = {
        "<" + fffd + ">x</\xFF y</" + fffd + ">",
        "<a>x</\xFF></a>",
        "<a><\xFF>x</b\xFF></" + fffd + "></a>",
    };
    for (const std::string& bytes : fine) {
        SCOPED_TRACE(bytes);
        const SpdDocument doc = SpdDocument::parse(bytes);
        // Repair has changed the bytes, so they cannot be compared with the input; the written
        // form has to read as an equal document instead.
        EXPECT_EQ(SpdDocument::parse(doc.serialize()), doc);
    }
}

TEST(SpdDocumentTest, DetectsTheLineSeparatorFromTheFirstLineEnd) {
    EXPECT_EQ(SpdDocument::detectLineSeparator("<a>\r\n</a>\n"), "\r\n");
    EXPECT_EQ(SpdDocument::detectLineSeparator("<a>\n</a>\r\n"), "\n");
    EXPECT_EQ(SpdDocument::detectLineSeparator("\n"), "\n");
    EXPECT_EQ(SpdDocument::detectLineSeparator("<a/>"), "\n");
    // A CR without an LF is no line end, so "\n" applies as it does for a file without line ends.
    EXPECT_EQ(SpdDocument::detectLineSeparator("<a>\r</a>"), "\n");
}

TEST(SpdDocumentTest, SystemMadeElementsAreIndentedWithTheFileSeparator) {
    SpdDocument doc = SpdDocument::parse("<Kit>\r\n\t<PadPrm>\r\n\t\t<Wv>1</Wv>\r\n\t</PadPrm>\r\n</Kit>\r\n");
    SpdNode pad = doc.root.nodes()[0];
    pad.setChildText("Loop", "1");
    doc.root.replaceChild("PadPrm", 0, pad);
    doc.root.setChildText("Level", "90");
    // Loop and Level have no whitespace of their own, so each is written after the file's
    // separator and one TAB per level: two for Loop at depth 2, one for Level at depth 1. The
    // elements that were read keep theirs.
    EXPECT_EQ(doc.serialize(), "<Kit>\r\n\t<PadPrm>\r\n\t\t<Wv>1</Wv>\r\n\t\t<Loop>1</Loop>\r\n\t</PadPrm>\r\n"
                               "\t<Level>90</Level>\r\n</Kit>\r\n");

    // A container made from a leaf at depth 1 has no closing whitespace of its own.
    doc = SpdDocument::parse("<a>\n\t<n>3</n>\n</a>\n");
    SpdNode n = doc.root.nodes()[0];
    n.setChildText("c", "v");
    doc.root.replaceChild("n", 0, n);
    // The missing closing whitespace is made up from the depth of n itself, so "</n>" gets one TAB
    // while its child c gets two.
    EXPECT_EQ(doc.serialize(), "<a>\n\t<n>\n\t\t<c>v</c>\n\t</n>\n</a>\n");
}

TEST(SpdDocumentTest, FilesReadOnManyThreadsAtOnceShareTheirNames) {
    // Names no other test uses, so that the threads are the first to meet them.
    std::string bytes = "<ThreadRoot>\n";
    for (int i = 0; i < 300; ++i) {
        const std::string name = (i % 2 ? "ThreadName" : "AVeryLongThreadElementName") + std::to_string(i);
        bytes += "\t<" + name + ">" + std::to_string(i) + "</" + name + ">\n";
    }
    bytes += "</ThreadRoot>\n";
    // Sized before the threads start: each thread holds a reference to its own element, which a
    // growing vector would invalidate. The shared bytes are just read.
    std::vector<SpdDocument> docs(8);
    std::vector<std::thread> threads;
    for (SpdDocument& doc : docs)
        threads.emplace_back([&doc, &bytes] { doc = SpdDocument::parse(bytes); });
    for (std::thread& thread : threads)
        thread.join();
    for (const SpdDocument& doc : docs) {
        EXPECT_EQ(doc, docs[0]);
        EXPECT_EQ(doc.serialize(), bytes);
        EXPECT_EQ(doc.root.intValue("ThreadName299", -1), 299);
        EXPECT_EQ(doc.root.intValue("AVeryLongThreadElementName0", -1), 0);
    }
}

TEST(SpdDocumentTest, CopiesAreIndependent) {
    const SpdDocument original = SpdDocument::parse("<a>\n\t<b>1</b>\n\t<c>\n\t\t<d>2</d>\n\t</c>\n</a>\n");
    SpdDocument copy = original;
    EXPECT_TRUE(copy.root.sharesChildrenWith(original.root));
    EXPECT_EQ(copy, original);

    // c is a separate copy, so editing it changes neither document yet; replaceChild then puts it
    // into copy, which stops sharing children with original.
    SpdNode c = copy.root.nodes()[1];
    c.setChildText("d", "3");
    copy.root.replaceChild("c", 0, c);
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.root.nodes()[1].nodes()[0].text(), "2");
    EXPECT_EQ(copy.root.nodes()[1].nodes()[0].text(), "3");
    EXPECT_EQ(original.serialize(), "<a>\n\t<b>1</b>\n\t<c>\n\t\t<d>2</d>\n\t</c>\n</a>\n");
}

} // namespace
} // namespace padwright
