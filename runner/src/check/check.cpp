#include "runner/check.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "capture/backtrace.hpp"

namespace runner {

test_failure::test_failure(std::string message, source_position where)
    : message_(std::move(message)), where_(where), frames_(capture::capture_frames()) {}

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

std::string render(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += "\"";
    return out;
}

std::string render(bool value) {
    return value ? "true" : "false";
}

void fail(std::string message, source_position where) {
    throw test_failure(std::move(message), where);
}

void assert_that(bool condition, std::string_view condition_text, source_position where) {
    if (!condition) {
        throw test_failure("assertion failed: " + std::string(condition_text), where);
    }
}

namespace detail {

void fail_equality(std::string_view message, bool has_message, const std::string& left,
                   const std::string& right, source_position where) {
    std::string text = "assertion `left == right` failed";
    if (has_message) {
        text += ": ";
        text += message;
    }
    text += "\n  left: " + left + "\n right: " + right;
    throw test_failure(std::move(text), where);
}

}  // namespace detail
}  // namespace runner
