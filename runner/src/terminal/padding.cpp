/*
 * Copies an expanded capability character by character, leaving out each complete delay marker it
 * meets.
 */
#include "terminal/padding.hpp"

namespace runner::terminal {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the marker that starts at `at` (which holds "$<"), or 0 when the
// text there is not a marker.
std::size_t marker_length(std::string_view s, std::size_t at) {
    // For "$<2.5*>" the index passes 2, .5 and *, stops at > and gives length 7. "$<.>" has no
    // digit on either side of the point and gives 0.
    std::size_t i = at + 2;
    const std::size_t digits_start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    bool any_digit = i > digits_start;
    if (i < s.size() && s[i] == '.') {
        ++i;
        const std::size_t fraction_start = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        any_digit = any_digit || i > fraction_start;
    }
    if (!any_digit) return 0;
    while (i < s.size() && (s[i] == '*' || s[i] == '/')) ++i;
    if (i >= s.size() || s[i] != '>') return 0;
    return i + 1 - at;
}

}  // namespace

std::string strip_padding(std::string_view sequence) {
    std::string out;
    out.reserve(sequence.size());
    std::size_t i = 0;
    while (i < sequence.size()) {
        if (sequence[i] == '$' && i + 1 < sequence.size() && sequence[i + 1] == '<') {
            if (const std::size_t n = marker_length(sequence, i); n != 0) {
                i += n;
                continue;
            }
        }
        // A "$<" that starts no marker is copied one character at a time, so a real marker further
        // on is still found.
        out += sequence[i++];
    }
    return out;
}

}  // namespace runner::terminal
