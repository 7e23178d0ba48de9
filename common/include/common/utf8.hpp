// The runner's one UTF-8 decoder and encoder, and the replacement character
// that stands for what the decoder cannot decode.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// U+FFFD REPLACEMENT CHARACTER, encoded.
inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// One sequence of a UTF-8 text.
struct utf8_sequence {
    // Bytes it takes: the whole well-formed sequence, or the maximal subpart of an
    // ill-formed one (at least 1).
    std::size_t length = 1;
    // Its code point; absent when the sequence is ill-formed.
    std::optional<char32_t> code_point;
};

// Decodes the sequence that starts at `at` (which must be inside `bytes`).
// Well-formed means the Unicode definition: no overlong forms, no surrogates,
// nothing above U+10FFFF, so C0, C1 and F5 to FF never start a sequence.
utf8_sequence decode_utf8(std::string_view bytes, std::size_t at);

// Appends `code` encoded in UTF-8 (1 to 4 bytes). A surrogate is encoded like
// any other code point below U+10000, so the result is then not well-formed.
void append_utf8(std::string& out, char32_t code);

}  // namespace common
