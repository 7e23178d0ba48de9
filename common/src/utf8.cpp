/*
 * Decodes and encodes single code points. The decoder learns from the lead byte how many bytes
 * must follow and what the second may be, then stops at the first byte that does not fit.
 */
#include "common/utf8.hpp"

#include <cstdint>

namespace common {

utf8_sequence decode_utf8(std::string_view bytes, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return {1, char32_t{lead}};
    std::size_t need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        code = lead & 0x0Fu;
        // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F would
        // make a surrogate.
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        code = lead & 0x07u;
        // Likewise F0 needs 90 or more to reach U+10000, and F4 at most 8F to stay within
        // U+10FFFF.
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return {1, std::nullopt};
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (at + k >= bytes.size()) return {k, std::nullopt};
        const std::uint8_t b = byte(at + k);
        const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        // The byte that does not fit is not counted, so the caller decodes it next: E2 82 28 gives
        // length 2, then "(" by itself.
        if (!ok) return {k, std::nullopt};
        code = (code << 6) | (b & 0x3Fu);
    }
    return {need + 1, code};
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace common
