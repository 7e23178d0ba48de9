#include "report/xml_writer.hpp"

#include "common/utf8.hpp"
#include "runner/text.hpp"

namespace runner::report {
namespace {

// Well-formed UTF-8 with the characters XML cannot carry replaced.
std::string xml_text(std::string_view bytes) {
    const std::string decoded = utf8_lossy(bytes);
    std::string text;
    text.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(decoded[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            text += common::replacement_character;
        } else if (byte == 0xEF && decoded.compare(i, 2, "\xEF\xBF") == 0 &&
                   i + 2 < decoded.size() &&
                   (decoded[i + 2] == '\xBE' || decoded[i + 2] == '\xBF')) {
            text += common::replacement_character;  // U+FFFE and U+FFFF
            i += 2;
        } else {
            text += decoded[i];
        }
    }
    return text;
}

// Replaces every occurrence of `from`, scanning left to right and never looking
// into text it has already put in.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(from, at)) != std::string_view::npos;
         at = found + from.size()) {
        result.append(text, at, found - at);
        result += to;
    }
    result.append(text, at);
    return result;
}

}  // namespace

void append_attribute(std::string& document, std::string_view value) {
    for (const char c : xml_text(value)) {
        switch (c) {
            case '&':
                document += "&amp;";
                break;
            case '<':
                document += "&lt;";
                break;
            case '"':
                document += "&quot;";
                break;
            // A reader turns these into blanks (and a carriage return into a
            // line feed first); as references they read back as they were.
            case '\n':
                document += "&#xA;";
                break;
            case '\r':
                document += "&#xD;";
                break;
            case '\t':
                document += "&#x9;";
                break;
            default:
                document += c;
        }
    }
}

std::string character_data(std::string_view output) {
    std::string text = xml_text(output);
    text = replace_all(text, "]]>", "]]]]><![CDATA[>");
    text = replace_all(text, "<?", "<]]><![CDATA[?");
    // Each line break closes the block, stands as a reference, and opens the next
    // one; blocks left empty between two breaks are dropped, those at the very
    // start and end stay. Working on the lines rather than searching the joined
    // text for empty blocks keeps a "<![CDATA[" that the output itself holds
    // just before a line break from being taken for one of ours. A carriage
    // return is treated the same way, as "&#xD;": left raw, a reader would turn
    // it (and a following line feed with it) into a single line feed.
    std::string data;
    std::size_t at = 0;
    for (char before = '\0';;) {
        const std::size_t end = text.find_first_of("\n\r", at);
        const bool last = end == std::string::npos;
        const std::string_view line =
            std::string_view(text).substr(at, last ? std::string::npos : end - at);
        if (before != '\0') data += before == '\n' ? "&#xA;" : "&#xD;";
        if (before == '\0' || last || !line.empty()) {
            data.append("<![CDATA[").append(line).append("]]>");
        }
        if (last) return data;
        before = text[end];
        at = end + 1;
    }
}

xml_element::xml_element(std::string& document, std::string_view name)
    : document_(document), name_(name) {
    document_.append("<").append(name_);
}

xml_element::~xml_element() {
    if (has_content_) {
        document_.append("</").append(name_).append(">");
    } else {
        document_ += "/>";
    }
}

xml_element& xml_element::attribute(std::string_view name, std::string_view value) {
    document_.append(" ").append(name).append("=\"");
    append_attribute(document_, value);
    document_ += '"';
    return *this;
}

xml_element& xml_element::blank_before_end() {
    blank_before_end_ = true;
    return *this;
}

xml_element xml_element::child(std::string_view name) {
    start_content();
    return xml_element(document_, name);
}

void xml_element::text(std::string_view output) {
    start_content();
    document_ += character_data(output);
}

void xml_element::start_content() {
    if (has_content_) return;
    has_content_ = true;
    document_ += blank_before_end_ ? " >" : ">";
}

}  // namespace runner::report
