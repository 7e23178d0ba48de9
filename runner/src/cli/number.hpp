// Decimal parsing of unsigned 64-bit numbers as the command line and the
// environment settings accept them.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

namespace runner::cli {

// Why a text is not a number; the words appear in user-facing messages.
enum class number_error { empty, invalid_digit, too_large };

// "cannot parse integer from empty string", "invalid digit found in string" or
// "number too large to fit in target type".
std::string_view describe(number_error error);

// An optional leading "+" and then decimal digits only, up to 2^64 - 1. Digits are
// examined left to right and the first problem wins, so "99999999999999999999x"
// is too large while "x9" has an invalid digit. A lone "+" or "-" is an invalid
// digit, like any sign other than a leading "+".
std::variant<std::uint64_t, number_error> parse_u64(std::string_view text);

}  // namespace runner::cli
