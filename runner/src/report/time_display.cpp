#include "report/time_display.hpp"

#include <array>
#include <charconv>
#include <stdexcept>
#include <system_error>

namespace runner::report {
namespace {

// Whole seconds plus the remaining nanoseconds, so that long durations keep
// their sub-second part as well as a double allows.
double seconds_of(std::chrono::nanoseconds duration) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto rest = duration - whole;
    return static_cast<double>(whole.count()) + static_cast<double>(rest.count()) / 1e9;
}

// A duration in nanoseconds stays below 10^10 seconds and at or above 10^-9 when
// not zero, so its fixed form has at most ten integral digits and seventeen
// significant ones; the buffer is ample.
using number_buffer = std::array<char, 128>;

[[noreturn]] void too_long() {
    throw std::logic_error("duration does not fit its number form");
}

std::string fixed(double value, int decimals) {
    number_buffer buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc()) too_long();
    return std::string(buffer.data(), end);
}

}  // namespace

std::string test_time(std::chrono::nanoseconds duration) {
    return fixed(seconds_of(duration), 3) + "s";
}

std::string suite_time(std::chrono::nanoseconds duration) {
    return fixed(seconds_of(duration), 2) + "s";
}

std::string seconds_number(std::chrono::nanoseconds duration) {
    number_buffer buffer;
    // Shortest round-trip digits, but never in exponent form.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                            seconds_of(duration), std::chars_format::fixed);
    if (error != std::errc()) too_long();
    return std::string(buffer.data(), end);
}

}  // namespace runner::report
