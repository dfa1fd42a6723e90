#pragma once

#include "format/unicode.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace padwright {

// Writes card-file text by hand, one element per line, indented with one TAB per level, each
// line ended with the given separator. Test and benchmark cards are made with it, so that they
// never depend on the writer they check.
class SpdLines {
public:
    explicit SpdLines(std::string_view lineSeparator) : separator_(lineSeparator) {}

    void open(std::string_view name) {
        line("<" + std::string(name) + ">");
        ++depth_;
    }
    void close(std::string_view name) {
        --depth_;
        line("</" + std::string(name) + ">");
    }
    void leaf(std::string_view name, std::string_view text) {
        line("<" + std::string(name) + ">" + std::string(text) + "</" + std::string(name) + ">");
    }
    void leaf(std::string_view name, std::int64_t value) { leaf(name, std::to_string(value)); }
    // One scalar code per element prefix0 … prefix<count − 1>, ended with zero codes.
    void name(std::string_view prefix, std::string_view text, int count) {
        const std::u32string codes = unicode::scalars(text);
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            leaf(std::string(prefix) + std::to_string(i),
                 at < codes.size() ? static_cast<std::int64_t>(codes[at]) : 0);
        }
    }
    // Each non-empty line of text as a line at the current depth.
    void raw(std::string_view text) {
        std::istringstream lines{std::string(text)};
        for (std::string l; std::getline(lines, l);)
            if (!l.empty())
                line(l);
    }
    // The text, every line ended with the separator.
    const std::string& text() const { return out_; }
    // The text with trailing in place of the separator after the root's closing tag.
    std::string finish(std::string_view trailing) const {
        return out_.substr(0, out_.size() - separator_.size()) + std::string(trailing);
    }

private:
    void line(std::string_view text) {
        out_.append(static_cast<std::size_t>(depth_), '\t');
        out_ += text;
        out_ += separator_;
    }

    std::string separator_;
    std::string out_;
    int depth_ = 0;
};

} // namespace padwright
