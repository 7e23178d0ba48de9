// Attribute values and character data of the junit form. Both must read back, as
// an XML reader would take them, as the input decoded as UTF-8 with the characters
// that XML forbids replaced; neither may hold a raw line feed or carriage return
// (a reader turns a raw carriage return into a line feed, and in an attribute
// both of them and a tab into blanks, so these stand as character references);
// no CDATA block may hold "]]>" (which would end it early) or "<?".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "report/xml_writer.hpp"
#include "runner/text.hpp"

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";
constexpr std::string_view block_open = "<![CDATA[";
constexpr std::string_view block_close = "]]>";
constexpr std::string_view line_feed_reference = "&#xA;";
constexpr std::string_view carriage_return_reference = "&#xD;";

// The code point at `at` of valid UTF-8, and its length.
std::pair<std::uint32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::uint32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (byte(at + k) & 0x3F);
    return {value, length};
}

// The Char production of XML 1.0 (surrogates cannot occur in valid UTF-8).
bool xml_char(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xFFFD && c != 0xFFFE) ||
           c >= 0x10000;
}

// What the writers promise to carry: the lossy decoding with every character
// outside the Char production replaced.
std::string expected_text(std::string_view input) {
    const std::string decoded = runner::utf8_lossy(input);
    std::string text;
    for (std::size_t at = 0; at < decoded.size();) {
        const auto [c, length] = code_point_at(decoded, at);
        if (xml_char(c)) {
            text.append(decoded, at, length);
        } else {
            text += replacement;
        }
        at += length;
    }
    return text;
}

bool only_xml_chars(std::string_view text) {
    if (!runner::is_utf8(text)) return false;
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = code_point_at(text, at);
        if (!xml_char(c)) return false;
        at += length;
    }
    return true;
}

// Reads character data made of CDATA blocks and line feed and carriage return
// references. Nothing when anything else stands there or a block is left open.
std::optional<std::string> read_character_data(std::string_view data) {
    std::string text;
    std::size_t at = 0;
    std::size_t blocks = 0;
    bool last_was_empty_block = false;
    while (at < data.size()) {
        // An empty block may only stand first or last.
        if (last_was_empty_block) return std::nullopt;
        if (data.substr(at).starts_with(line_feed_reference)) {
            text += '\n';
            at += line_feed_reference.size();
            continue;
        }
        if (data.substr(at).starts_with(carriage_return_reference)) {
            text += '\r';
            at += carriage_return_reference.size();
            continue;
        }
        if (!data.substr(at).starts_with(block_open)) return std::nullopt;
        const std::size_t start = at + block_open.size();
        const std::size_t end = data.find(block_close, start);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view content = data.substr(start, end - start);
        if (content.find("<?") != std::string_view::npos) return std::nullopt;
        last_was_empty_block = content.empty() && blocks != 0;
        text += content;
        ++blocks;
        at = end + block_close.size();
    }
    return text;
}

// Reads an attribute value written for double quotes: no "<", no quote, no raw
// line feed, carriage return or tab, and "&" only in the references the writer
// uses.
std::optional<std::string> read_attribute(std::string_view value) {
    std::string text;
    for (std::size_t at = 0; at < value.size();) {
        const char c = value[at];
        if (c == '<' || c == '"' || c == '\n' || c == '\r' || c == '\t') return std::nullopt;
        if (c != '&') {
            text += c;
            ++at;
            continue;
        }
        const std::string_view rest = value.substr(at);
        if (rest.starts_with("&amp;")) {
            text += '&';
            at += 5;
        } else if (rest.starts_with("&lt;")) {
            text += '<';
            at += 4;
        } else if (rest.starts_with("&quot;")) {
            text += '"';
            at += 6;
        } else if (rest.starts_with(line_feed_reference)) {
            text += '\n';
            at += line_feed_reference.size();
        } else if (rest.starts_with(carriage_return_reference)) {
            text += '\r';
            at += carriage_return_reference.size();
        } else if (rest.starts_with("&#x9;")) {
            text += '\t';
            at += 5;
        } else {
            return std::nullopt;
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    const std::string expected = expected_text(input);

    const std::string character_data = runner::report::character_data(input);
    fuzz::require(character_data.find_first_of("\n\r") == std::string::npos,
                  "character data holds no raw line feed or carriage return", character_data);
    fuzz::require(only_xml_chars(character_data), "character data holds only XML characters",
                  character_data);
    const auto read_data = read_character_data(character_data);
    fuzz::require(read_data.has_value(),
                  "character data is whole blocks without \"<?\" and line break references, "
                  "empty blocks only at either end",
                  character_data);
    fuzz::require(*read_data == expected, "character data reads back as the decoded input",
                  character_data);

    std::string attribute;
    runner::report::append_attribute(attribute, input);
    fuzz::require(only_xml_chars(attribute), "an attribute holds only XML characters", attribute);
    const auto read_value = read_attribute(attribute);
    fuzz::require(read_value.has_value(), "an attribute value is escaped for double quotes",
                  attribute);
    fuzz::require(*read_value == expected, "an attribute reads back as the decoded input",
                  attribute);
    return 0;
}
