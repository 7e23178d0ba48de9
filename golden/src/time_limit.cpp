/*
 * Reads the limits of a tool run from the environment and writes durations back as text. Each
 * setting has a parse function that takes the raw value and a tool function that fetches it from
 * the environment. Null and empty mean that nothing was set; other text must be a number from its
 * first to its last character, or time_limit_error names the variable.
 */
#include "golden/time_limit.hpp"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "runner/text.hpp"

namespace golden {

// A positive decimal number of seconds, fractions allowed, at most 1,000,000,000.
std::chrono::nanoseconds parse_seconds(std::string_view text, const std::string& subject) {
    const auto bad = [&]() -> time_limit_error {
        return time_limit_error(subject +
                                " must be a positive number of seconds (such as 30 or 2.5), got '" +
                                runner::utf8_lossy(text) + "'");
    };
    constexpr std::int64_t most_seconds = 1'000'000'000;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::size_t at = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        seconds = seconds * 10 + (text[at] - '0');
        // Checked at each digit, so the next multiplication starts from at most 1,000,000,000 and
        // cannot overflow.
        if (seconds > most_seconds) throw bad();
    }
    const std::size_t whole_digits = at;
    std::size_t fraction_digits = 0;
    if (at < text.size() && text[at] == '.') {
        // The weight of the first decimal in nanoseconds: "2.5" adds 5 * 100,000,000. After nine
        // decimals it is 0, so further digits are accepted but add nothing.
        std::int64_t scale = 100'000'000;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            nanoseconds += (text[at] - '0') * scale;
            scale /= 10;
            ++fraction_digits;
        }
        // Refuses "2.", while ".5" passes with no whole digits.
        if (fraction_digits == 0) throw bad();
    }
    // Refuses leftovers, as in "5s" or "-1".
    if (at != text.size() || whole_digits + fraction_digits == 0) throw bad();
    const std::chrono::nanoseconds limit =
        std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds);
    // "0" and "0.0000000001" both come to zero here, and "1000000000.5" passes the loop above but
    // exceeds the maximum.
    if (limit.count() <= 0 || limit > std::chrono::seconds(most_seconds)) throw bad();
    return limit;
}

// Without a value here, and with no limit from its caller, run_process sets no deadline.
std::optional<std::chrono::nanoseconds> parse_time_limit(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    return parse_seconds(value, std::string("error: ") + time_limit_variable);
}

std::optional<std::chrono::nanoseconds> tool_time_limit() {
    return parse_time_limit(std::getenv(time_limit_variable));
}

// Unlike the time limit, the grace falls back to a default.
std::chrono::nanoseconds parse_grace(const char* value) {
    if (value == nullptr || *value == '\0') return default_grace;
    return parse_seconds(value, std::string("error: ") + grace_variable);
}

std::chrono::nanoseconds tool_grace() {
    return parse_grace(std::getenv(grace_variable));
}

std::size_t parse_output_limit(const char* value) {
    if (value == nullptr || *value == '\0') return default_output_limit;
    const std::string_view text(value);
    constexpr std::uint64_t most = std::uint64_t{1} << 62;
    std::uint64_t bytes = 0;
    bool bad = text.empty();
    for (const char c : text) {
        if (c < '0' || c > '9') {
            bad = true;
            break;
        }
        bytes = bytes * 10 + static_cast<std::uint64_t>(c - '0');
        if (bytes > most) {
            bad = true;
            break;
        }
    }
    // Where size_t has 32 bits, 5000000000 does not fit the return type and is refused here.
    if (bad || bytes == 0 || bytes > std::numeric_limits<std::size_t>::max()) {
        throw time_limit_error(
            std::string("error: ") + output_limit_variable +
            " must be a positive whole number of bytes (such as 1048576), got '" +
            std::string(text) + "'");
    }
    return static_cast<std::size_t>(bytes);
}

std::size_t tool_output_limit() {
    return parse_output_limit(std::getenv(output_limit_variable));
}

std::string limit_text(std::chrono::nanoseconds limit) {
    std::string digits = std::to_string(limit.count() / 1'000'000'000);
    std::int64_t fraction = limit.count() % 1'000'000'000;
    if (fraction != 0) {
        std::string decimals = std::to_string(fraction);
        // Restores the leading zeros that to_string drops: 1,050,000,000 ns leaves 50000000,
        // padded to 050000000 and then cut to "1.05 s".
        decimals.insert(0, 9 - decimals.size(), '0');
        while (decimals.back() == '0') decimals.pop_back();
        digits += "." + decimals;
    }
    return digits + " s";
}

}  // namespace golden
