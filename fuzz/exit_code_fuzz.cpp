// The golden exit-code parser, fed raw file contents. For text that is valid UTF-8
// (all that golden_exit_code hands it) the result must match a reference built on
// std::from_chars: the number, or the error for the first problem.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "fuzz_support.hpp"
#include "golden/golden_files.hpp"
#include "runner/text.hpp"

namespace {

// Unicode White_Space characters, in UTF-8.
constexpr std::string_view white_space[] = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Strips white space from both ends, a whole encoded character at a time. Passes repeat until one
// removes nothing, because a character may surface after its entry was tried: for " \t7" the first
// pass removes the blank and the second the tab.
std::string_view trimmed(std::string_view text) {
    for (bool trimming = true; trimming;) {
        trimming = false;
        for (const auto space : white_space) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimming = true;
            }
            // Each entry begins with an ASCII or lead byte, so in valid UTF-8 a match here is a
            // whole character, not the tail of a longer one.
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimming = true;
            }
        }
    }
    return text;
}

// The order of the checks decides which error is reported: "99999999999x" has an invalid digit,
// and is not too large.
std::variant<std::int32_t, std::string> reference(std::string_view text) {
    std::string_view number = trimmed(text);
    if (number.empty()) return "cannot parse an integer from empty text";
    const bool negative = number.front() == '-';
    std::string_view digits = number;
    if (number.front() == '+' || number.front() == '-') digits.remove_prefix(1);
    // A sign alone leaves no digits and fails here, as does a second sign.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return "invalid digit found in text";
    }
    // std::from_chars takes a minus but no plus, so only the minus is put back. Reading it with
    // the digits lets -2147483648 through, whose positive value would not fit.
    const std::string signed_digits = (negative ? "-" : "") + std::string(digits);
    std::int32_t value = 0;
    const auto [end, error] =
        std::from_chars(signed_digits.data(), signed_digits.data() + signed_digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        return negative ? "number too small for a signed 32-bit integer"
                        : "number too large for a signed 32-bit integer";
    }
    fuzz::require(error == std::errc() && end == signed_digits.data() + signed_digits.size(),
                  "the reference reads every digit", signed_digits);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    std::variant<std::int32_t, std::string> parsed;
    try {
        // Runs before the UTF-8 check, so that ill-formed input reaches the parser too; an
        // exception of another type escapes and stops the fuzzer.
        parsed = golden::parse_exit_code(input);
    } catch (const golden::exit_code_error& error) {
        parsed = std::string(error.what());
    }
    if (!runner::is_utf8(input)) return 0;
    const auto expected = reference(input);
    // Variants are equal only if they hold the same alternative, so a number never equals an
    // error, and error messages must agree word for word.
    if (expected != parsed) {
        const std::string shown = std::holds_alternative<std::int32_t>(parsed)
                                      ? std::to_string(std::get<std::int32_t>(parsed))
                                      : std::get<std::string>(parsed);
        fuzz::property_failed("parse_exit_code agrees with the reference", shown);
    }
    return 0;
}
