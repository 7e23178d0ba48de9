#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "common/utf8.hpp"
#include "runner/value_text.hpp"

namespace runner {
namespace {

// Appends the escape of `c` when it has one and returns true; `quote` is the
// quote character of the form being written.
bool append_escape(std::string& out, char32_t c, char quote) {
    switch (c) {
        case U'\\':
            out += "\\\\";
            return true;
        case U'\n':
            out += "\\n";
            return true;
        case U'\r':
            out += "\\r";
            return true;
        case U'\t':
            out += "\\t";
            return true;
        case U'\0':
            out += "\\0";
            return true;
        default:
            break;
    }
    if (c == static_cast<char32_t>(quote)) {
        out += '\\';
        out += quote;
        return true;
    }
    if (c < 0x20 || c == 0x7f) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
        out += buf;
        return true;
    }
    return false;
}

template <class T>
std::string shortest(T value) {
    // The longest shortest form of a long double is under 50 characters.
    char buf[64];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value);
    if (error != std::errc()) return "<floating-point value>";
    return std::string(buf, end);
}

}  // namespace

std::string render(const bytes& value) {
    const std::size_t shown = std::min(value.size(), rendered_bytes_limit);
    std::string out = "[";
    for (std::size_t i = 0; i < shown; ++i) {
        if (i != 0) out += ", ";
        out += std::to_string(value[i]);
    }
    if (shown < value.size()) {
        const std::size_t left_out = value.size() - shown;
        out +=
            ", \u2026 " + std::to_string(left_out) + (left_out == 1 ? " more byte" : " more bytes");
    }
    out += "]";
    return out;
}

namespace detail {

std::string render_string(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass as they are: the text is taken as UTF-8.
        if (byte >= 0x80 || !append_escape(out, byte, '"')) out += c;
    }
    out += "\"";
    return out;
}

std::string render_character(char32_t value, bool narrow) {
    std::string out = "'";
    if (!append_escape(out, value, '\'')) {
        const bool scalar = value < 0xd800 || (value > 0xdfff && value <= 0x10ffff);
        if ((narrow && value >= 0x80) || !scalar) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(value));
            out += buf;
        } else {
            common::append_utf8(out, value);
        }
    }
    out += "'";
    return out;
}

std::string render_floating(float value) {
    return shortest(value);
}

std::string render_floating(double value) {
    return shortest(value);
}

std::string render_floating(long double value) {
    return shortest(value);
}

// "0x" and lowercase hexadecimal digits on every system (printf's %p differs).
std::string render_address(const void* address) {
    char buf[2 + 2 * sizeof(std::uintptr_t)];
    const auto [end, error] =
        std::to_chars(buf, buf + sizeof buf, reinterpret_cast<std::uintptr_t>(address), 16);
    (void)error;  // the buffer holds every value
    return "0x" + std::string(buf, end);
}

std::string render_placeholder(std::size_t size) {
    return "<value of " + std::to_string(size) + (size == 1 ? " byte>" : " bytes>");
}

std::string render_left_out(std::size_t left_out) {
    return ", \u2026 " + std::to_string(left_out) + " more";
}

}  // namespace detail
}  // namespace runner
