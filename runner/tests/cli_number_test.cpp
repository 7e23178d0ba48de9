// Unsigned decimal numbers as options and settings accept them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/number.hpp"

namespace {

using runner::cli::number_error;
using runner::cli::parse_u64;

TEST(CliNumber, accepts_digits_with_an_optional_plus_up_to_the_largest_value) {
    // The largest value is 2^64 - 1. Leading zeros do not use up room: the last row has 21 digits
    // after the plus and still fits.
    const std::vector<std::pair<std::string, std::uint64_t>> cases = {
        {"0", 0},
        {"+7", 7},
        {"007", 7},
        {"18446744073709551615", 18446744073709551615ULL},
        {"+018446744073709551615", 18446744073709551615ULL},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = parse_u64(text);
        // ASSERT stops before std::get, which would throw if the other alternative were held.
        ASSERT_TRUE(std::holds_alternative<std::uint64_t>(parsed));
        EXPECT_EQ(std::get<std::uint64_t>(parsed), value);
    }
}

TEST(CliNumber, the_first_problem_from_the_left_names_the_reason) {
    // The problem met first decides. 99999999999999999999x has 20 nines, which exceed 2^64 - 1
    // before the x is reached, so it is too large; 9999999999999999999x9 has 19 before the x,
    // which fit, so the x is the problem.
    const std::vector<std::pair<std::string, number_error>> cases = {
        {"", number_error::empty},
        {"+", number_error::invalid_digit},
        {"-", number_error::invalid_digit},
        {"-0", number_error::invalid_digit},
        {"++1", number_error::invalid_digit},
        {"1 ", number_error::invalid_digit},
        {"1_000", number_error::invalid_digit},
        {"18446744073709551616", number_error::too_large},
        {"99999999999999999999x", number_error::too_large},
        {"9999999999999999999x9", number_error::invalid_digit},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = parse_u64(text);
        ASSERT_TRUE(std::holds_alternative<number_error>(parsed));
        EXPECT_EQ(std::get<number_error>(parsed), error);
    }
}

}  // namespace
