/*
 * Puts replacements in place of parts of a text and copies what lies between them unchanged.
 */
#include "golden/file_parts.hpp"

#include <algorithm>
#include <stdexcept>

namespace golden {

std::string with_parts(std::string_view whole, std::vector<part_replacement> parts) {
    // `parts` is a copy, so sorting it leaves the caller's order alone. The single pass below
    // needs ascending offsets.
    std::sort(parts.begin(), parts.end(), [](const part_replacement& a, const part_replacement& b) {
        return a.part->offset < b.part->offset;
    });
    std::string result;
    std::size_t at = 0;
    for (const part_replacement& replacement : parts) {
        const file_part& part = *replacement.part;
        // Comparing the length with what is left after the offset avoids a sum that could
        // overflow. Parts may touch, as an offset equal to `at` passes.
        if (part.offset < at || part.offset > whole.size() ||
            part.length > whole.size() - part.offset) {
            throw std::invalid_argument("the parts of a file overlap or lie outside it");
        }
        result.append(whole.substr(at, part.offset - at));
        result.append(replacement.content);
        // Replacing offset 1, length 2 of "abcdef" with "X" copies "a", adds "X" and goes on at 3,
        // giving "aXdef".
        at = part.offset + part.length;
    }
    result.append(whole.substr(at));
    return result;
}

}  // namespace golden
