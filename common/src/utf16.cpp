/*
 * Converts between UTF-8 and UTF-16 one code point at a time. One direction decodes bytes and
 * splits large code points into surrogate pairs; the other joins the pairs and encodes the result.
 */
#include "common/utf16.hpp"

#include <cstdint>

#include "common/utf8.hpp"

namespace common {
namespace {

constexpr char32_t replacement = 0xFFFD;

void append_utf16(std::wstring& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<wchar_t>(code);
        return;
    }
    // Leaves 20 bits, ten for each half: U+1F600 leaves 0xF600, which gives 0xD800 + 0x3D = 0xD83D
    // and 0xDC00 + 0x200 = 0xDE00.
    code -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (code >> 10));
    out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
}

bool is_high_surrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

bool is_low_surrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

}  // namespace

std::wstring utf16_of(std::string_view utf8) {
    std::wstring out;
    // Enough for any input: no sequence gives more units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const utf8_sequence sequence = decode_utf8(utf8, at);
        append_utf16(out, sequence.code_point.value_or(replacement));
        at += sequence.length;
    }
    return out;
}

std::string utf8_of(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    // Only the low 16 bits are a code unit, whatever the width of wchar_t.
    const auto unit = [&](std::size_t at) {
        return static_cast<std::uint32_t>(utf16[at]) & 0xFFFFU;
    };
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        std::uint32_t code = unit(at);
        if (is_high_surrogate(code) && at + 1 < utf16.size()) {
            const std::uint32_t next = unit(at + 1);
            if (is_low_surrogate(next)) {
                code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
                // The low half is used up, so the loop must not encode it again.
                ++at;
            }
        }
        append_utf8(out, code);
    }
    return out;
}

}  // namespace common
