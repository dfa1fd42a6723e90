// The reader against a second parser: on documents that are also well-formed XML, the element
// tree it builds (names, nesting, leaf texts) must be the one pugixml builds from the same bytes.
//
// The generated documents stay inside the subset where the two must agree:
// - the root starts at byte 0: no byte-order mark, no XML declaration, no doctype;
// - names are an ASCII letter, "_" or a non-ASCII letter, then letters, digits, ".", "-", "_" or
//   non-ASCII letters: no spaces, no markup, no ":" (XML namespaces), nothing inside a tag but
//   the name;
// - no attributes, comments, processing instructions or CDATA inside the root, and no text
//   between elements: between them only space, TAB, CR and LF (pugixml drops such whitespace-only
//   text by default, the reader keeps it as layout, which this tree leaves out);
// - a leaf's text is valid UTF-8 without "<" and "&" (pugixml decodes entities), without "]"
//   (so never "]]>") and without CR (XML turns CR LF into LF); it never starts with whitespace
//   (the reader drops it, XML keeps it) but may hold and end with spaces, TABs and LFs;
// - an empty body comes as "<n/>", "<n></n>" or whitespace only (the reader drops it, and so
//   does pugixml);
// - after the root only line ends or an XML comment (the reader keeps them as trailing bytes,
//   pugixml skips them).
#include "format/spd_document.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace padwright {
namespace {

// The part of a document both parsers see: an element's name, its text, its child elements.
// An empty element has neither text nor children, however it was written.
struct Element {
    std::string name;
    std::string text;
    std::vector<Element> children;
    // Set when pugixml found something else than elements and text (comments, CDATA, …).
    bool other = false;

    friend bool operator==(const Element&, const Element&) = default;
};

void printTo(const Element& e, std::ostream& os) {
    os << "<" << e.name << ">";
    if (e.other)
        os << "(other nodes)";
    os << e.text;
    for (const Element& c : e.children)
        printTo(c, os);
    os << "</" << e.name << ">";
}

void PrintTo(const Element& e, std::ostream* os) { printTo(e, *os); }

Element fromSpd(const SpdNode& node) {
    Element e{std::string(node.name()), std::string(node.text()), {}};
    for (const SpdNode& child : node.nodes())
        e.children.push_back(fromSpd(child));
    return e;
}

Element fromXml(const pugi::xml_node& node) {
    Element e{node.name(), {}, {}};
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element)
            e.children.push_back(fromXml(child));
        else if (child.type() == pugi::node_pcdata)
            e.text += child.value();
        else
            e.other = true;
    }
    return e;
}

// The root element as pugixml reads the bytes with its default options, or a note why not.
testing::AssertionResult readXml(std::string_view bytes, Element& root) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        return testing::AssertionFailure() << "pugixml: " << result.description() << " at " << result.offset;
    std::vector<pugi::xml_node> elements;
    for (const pugi::xml_node& child : doc.children()) {
        if (child.type() != pugi::node_element)
            return testing::AssertionFailure() << "pugixml: a top-level node that is not an element";
        elements.push_back(child);
    }
    if (elements.size() != 1)
        return testing::AssertionFailure() << "pugixml: " << elements.size() << " top-level elements";
    root = fromXml(elements.front());
    return testing::AssertionSuccess();
}

testing::AssertionResult readSpd(std::string_view bytes, Element& root) {
    try {
        root = fromSpd(SpdDocument::parse(bytes).root);
        return testing::AssertionSuccess();
    } catch (const SpdParseError& e) {
        return testing::AssertionFailure() << "reader: " << e.description();
    }
}

// Bytes with CR, LF and TAB spelled out, for failure messages.
std::string visible(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

struct Generated {
    std::string bytes;
    Element root;
};

// Documents of the subset above, from a seed. std::mt19937's output is fixed by the standard;
// choices are taken from it by remainder, so every platform generates the same documents.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    Generated document() {
        crlf_ = chance(50);
        Generated g;
        element(0, g.bytes, g.root);
        g.bytes += oneOf({"", "\n", "\r\n", "\r\n\r\n", "\n<!-- end -->\n"});
        return g;
    }

private:
    std::size_t pick(std::size_t n) { return rng_() % n; }
    bool chance(unsigned percent) { return pick(100) < percent; }
    std::string oneOf(std::initializer_list<const char*> items) { return items.begin()[pick(items.size())]; }

    std::string lineEnd() {
        // Now and then the other line end, or a lone CR, as in files edited on several systems.
        if (chance(10))
            return chance(50) ? "\r" : (crlf_ ? "\n" : "\r\n");
        return crlf_ ? "\r\n" : "\n";
    }

    // Whitespace between elements: nothing, spaces and TABs, or line ends with indentation.
    std::string gap(int depth) {
        switch (pick(6)) {
        case 0:
            return "";
        case 1:
            return oneOf({" ", "\t", "  ", " \t "});
        case 2:
            return lineEnd();
        case 3:
            return lineEnd() + lineEnd() + std::string(static_cast<std::size_t>(depth), '\t');
        case 4:
            return " " + lineEnd() + "  ";
        default:
            return lineEnd() + std::string(static_cast<std::size_t>(depth), '\t');
        }
    }

    std::string name() {
        std::string n = oneOf({"a", "b", "K", "P", "N", "W", "x", "_", "é", "Ω"});
        for (std::size_t i = pick(9); i > 0; --i)
            n += oneOf({"a", "b", "m", "P", "r", "0", "1", "7", ".", "-", "_", "é", "日"});
        return n;
    }

    std::string text() {
        const std::initializer_list<const char*> visible = {"0", "1", "9", "-", "x", "K", "é", "ß", "Ж",
                                                            "日", "🥁", ">", "/", "\"", "'", "=", "?", "!",
                                                            "#", ";", "(", "}", "~", "*", "@", "\\"};
        std::string t = oneOf(visible);
        for (std::size_t i = pick(12); i > 0; --i)
            t += chance(20) ? oneOf({" ", "\t", "\n", "  "}) : oneOf(visible);
        return t;
    }

    void element(int depth, std::string& out, Element& e) {
        e.name = name();
        const bool mayNest = depth < 6 && (depth == 0 || chance(70 - 10 * static_cast<unsigned>(depth)));
        switch (mayNest ? 4 : pick(4)) {
        case 0:
            out += "<" + e.name + "/>";
            return;
        case 1:
            out += "<" + e.name + "></" + e.name + ">";
            return;
        case 2:
            out += "<" + e.name + ">" + oneOf({" ", "\t\t", " \r\n", "\n\n  ", "\r\n\t"}) + "</" + e.name + ">";
            return;
        case 3:
            e.text = text();
            out += "<" + e.name + ">" + e.text + "</" + e.name + ">";
            return;
        default:
            break;
        }
        out += "<" + e.name + ">";
        for (std::size_t i = 1 + pick(5); i > 0; --i) {
            out += gap(depth + 1);
            element(depth + 1, out, e.children.emplace_back());
        }
        out += gap(depth) + "</" + e.name + ">";
    }

    std::mt19937 rng_;
    bool crlf_ = false;
};

// What the generated documents hold, to show they are not trivially small.
struct Shape {
    int elements = 0;
    int texts = 0;
    int maxDepth = 0;

    void add(const Element& e, int depth) {
        ++elements;
        texts += e.text.empty() ? 0 : 1;
        maxDepth = std::max(maxDepth, depth);
        for (const Element& c : e.children)
            add(c, depth + 1);
    }
};

TEST(SpdXmlTest, GeneratedDocumentsReadAsTheSameElementTreeAsPugixmlReadsThem) {
    Generator generator(20261219);
    Shape seen;
    for (int i = 0; i < 3000; ++i) {
        const Generated g = generator.document();
        SCOPED_TRACE("document " + std::to_string(i) + ": " + visible(g.bytes));
        Element spd;
        Element xml;
        ASSERT_TRUE(readSpd(g.bytes, spd));
        ASSERT_TRUE(readXml(g.bytes, xml));
        ASSERT_EQ(spd, xml);
        // Both also read what was generated, so the agreement is not over some other tree.
        ASSERT_EQ(spd, g.root);
        seen.add(g.root, 0);
    }
    // The documents are varied: deep and shallow, many leaves with text.
    EXPECT_EQ(seen.maxDepth, 6);
    EXPECT_GT(seen.elements, 3000 * 10);
    EXPECT_GT(seen.texts, 3000 * 2);
}

TEST(SpdXmlTest, FixtureCardFilesReadAsTheSameElementTreeAsPugixmlReadsThem) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PADWRIGHT_FIXTURES_DIR)) {
        if (entry.path().extension() != ".spd")
            continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Element spd;
        Element xml;
        ASSERT_TRUE(readSpd(bytes, spd));
        ASSERT_TRUE(readXml(bytes, xml));
        EXPECT_EQ(spd, xml);
        EXPECT_FALSE(spd.children.empty());
        ++files;
    }
    EXPECT_GE(files, 12);
}

} // namespace
} // namespace padwright
