// The runner's public UTF-8 helpers, on the one decoder.
#include "runner/text.hpp"

#include <cstdint>

#include "common/utf8.hpp"

namespace runner {

bool is_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const common::utf8_sequence sequence = common::decode_utf8(bytes, i);
        if (!sequence.code_point) return false;
        i += sequence.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Copy the longest run of plain ASCII in one go; it is by far the common case.
        std::size_t j = i;
        while (j < bytes.size() && static_cast<std::uint8_t>(bytes[j]) < 0x80) ++j;
        out.append(bytes.substr(i, j - i));
        i = j;
        if (i >= bytes.size()) break;
        const common::utf8_sequence sequence = common::decode_utf8(bytes, i);
        if (sequence.code_point) {
            out.append(bytes.substr(i, sequence.length));
        } else {
            out.append(common::replacement_character);
        }
        i += sequence.length;
    }
    return out;
}

}  // namespace runner
