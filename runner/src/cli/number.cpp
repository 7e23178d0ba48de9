/*
 * Reads decimal text digit by digit into a 64-bit value, or returns the reason it cannot, which
 * describe puts into words.
 */
#include "cli/number.hpp"

#include <limits>

namespace runner::cli {

std::string_view describe(number_error error) {
    switch (error) {
        case number_error::empty:
            return "cannot parse integer from empty string";
        case number_error::invalid_digit:
            return "invalid digit found in string";
        case number_error::too_large:
            return "number too large to fit in target type";
    }
    return "invalid number";
}

std::variant<std::uint64_t, number_error> parse_u64(std::string_view text) {
    if (text.empty()) return number_error::empty;
    // Without this test a lone "+" would lose its sign below, skip the loop and come out as 0.
    if (text == "+" || text == "-") return number_error::invalid_digit;
    if (text.front() == '+') text.remove_prefix(1);
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return number_error::invalid_digit;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checks before multiplying, so nothing wraps around. At 1844674407370955161 a further
        // digit 5 gives exactly the maximum, while a 6 is too large.
        if (value > max / 10 || value * 10 > max - digit) return number_error::too_large;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace runner::cli
