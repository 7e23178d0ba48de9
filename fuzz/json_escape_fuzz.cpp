// JSON string escaping and the event line builder. Every escaped string must read
// back, with a strict reader of JSON string syntax, as exactly the bytes that went
// in; text decoded as the json form decodes it must also give valid UTF-8 output.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_string.hpp"
#include "fuzz_support.hpp"
#include "report/json_writer.hpp"
#include "runner/text.hpp"

namespace {

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

void append_code_point(std::string& out, unsigned c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads one JSON string starting at `at` (its opening quote) and moves `at` past
// the closing quote. Nothing when the syntax is broken. Raw bytes of 0x80 and up
// are taken as they are; whether they form UTF-8 is checked separately.
std::optional<std::string> read_json_string(std::string_view text, std::size_t& at) {
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    std::string value;
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return value;
        }
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++at >= text.size()) return std::nullopt;
        switch (text[at]) {
            case '"':
                value += '"';
                break;
            case '\\':
                value += '\\';
                break;
            case '/':
                value += '/';
                break;
            case 'b':
                value += '\b';
                break;
            case 'f':
                value += '\f';
                break;
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case 'u': {
                if (at + 4 >= text.size()) return std::nullopt;
                unsigned code = 0;
                for (std::size_t k = 1; k <= 4; ++k) {
                    const auto digit = hex_digit(text[at + k]);
                    if (!digit) return std::nullopt;
                    code = code * 16 + *digit;
                }
                // The writer never splits a character into a surrogate pair.
                if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;
                append_code_point(value, code);
                at += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// The escaped form of `text` must be a whole JSON string that reads back as `text`.
std::string check_round_trip(std::string_view text) {
    std::string escaped;
    common::append_json_string(escaped, text);
    std::size_t at = 0;
    const auto value = read_json_string(escaped, at);
    fuzz::require(value.has_value() && at == escaped.size(),
                  "an escaped string is exactly one JSON string", escaped);
    fuzz::require(*value == text, "an escaped string reads back as its input", escaped);
    for (const char c : escaped) {
        const auto byte = static_cast<unsigned char>(c);
        fuzz::require(byte >= 0x20 && byte != 0x7F, "no control byte stands unescaped", escaped);
    }
    return escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);

    check_round_trip(input);
    const std::string decoded = runner::utf8_lossy(input);
    fuzz::require(runner::is_utf8(check_round_trip(decoded)),
                  "decoded text escapes to valid UTF-8");

    // An event line: the part before the first NUL is a key, the rest a value.
    const std::size_t cut = input.find('\0');
    const std::string_view key = input.substr(0, cut);
    const std::string_view value = cut == std::string_view::npos ? "" : input.substr(cut + 1);
    runner::report::json_line builder;
    const std::string line = builder.string(key, value).number("n", 1).finish();
    fuzz::require(line.find('\n') == line.size() - 1, "an event is one line", line);
    std::size_t at = 2;
    fuzz::require(line.starts_with("{ "), "an event opens with a brace", line);
    fuzz::require(read_json_string(line, at) == std::string(key), "the key reads back", line);
    fuzz::require(line.compare(at, 2, ": ") == 0, "a colon follows the key", line);
    at += 2;
    fuzz::require(read_json_string(line, at) == runner::utf8_lossy(value),
                  "the value reads back, made valid UTF-8", line);
    fuzz::require(line.substr(at) == ", \"n\": 1 }\n", "the members close the line", line);
    return 0;
}
