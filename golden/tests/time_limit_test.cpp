// The time limit variable: what counts as a number of seconds, and how a limit
// reads in a message.
#include "golden/time_limit.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A null pointer stands for an unset variable, and both it and the empty string give an empty
// optional, not a limit of zero.
TEST(TimeLimit, PositiveDecimalSecondsAreTakenAndUnsetOrEmptyIsNoLimit) {
    // The last two rows are the ends of the accepted range: nine decimals reach one nanosecond,
    // and 1000000000 seconds is the largest value taken. Leading zeros do not make a number octal,
    // so 007 is seven seconds.
    const struct {
        const char* value;
        std::optional<std::chrono::nanoseconds> limit;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"30", 30s},
        {"2.5", 2500ms},
        {"0.25", 250ms},
        {".5", 500ms},
        {"007", 7s},
        {"0.000000001", 1ns},
        {"1000000000", 1'000'000'000s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(golden::parse_time_limit(c.value), c.limit) << (c.value ? c.value : "(unset)");
    }
}

TEST(TimeLimit, AnythingElseIsAnErrorNamingTheVariableAndTheValue) {
    // Two values lie just past the accepted ends: 0.0000000001 is a tenth of a nanosecond, and
    // 1000000001 is one second over the largest limit. The twenty-digit value does not fit in 64
    // bits, so it must be refused, not wrapped round to some smaller number.
    for (const char* value : {"0", "0.0", "-1", "+1", "1.", ".", "1e3", " 1", "1 ", "1s", "abc",
                              "0.0000000001", "1000000001", "99999999999999999999"}) {
        try {
            golden::parse_time_limit(value);
            ADD_FAILURE() << "accepted " << value;
        } catch (const golden::time_limit_error& error) {
            EXPECT_EQ(error.what(),
                      "error: GOLDEN_ROOK_TIMEOUT must be a positive number of "
                      "seconds (such as 30 or 2.5), got '" +
                          std::string(value) + "'");
        }
    }
    // A byte that is not UTF-8 is shown as U+FFFD, never written raw to the terminal.
    try {
        // The single byte FF becomes the three bytes EF BF BD in the message, while the valid 2
        // before it is kept.
        golden::parse_time_limit("2\xff");
        ADD_FAILURE() << "accepted a value that is not UTF-8";
    } catch (const golden::time_limit_error& error) {
        EXPECT_EQ(error.what(),
                  std::string("error: GOLDEN_ROOK_TIMEOUT must be a positive number of seconds "
                              "(such as 30 or 2.5), got '2\xEF\xBF\xBD'"));
    }
}

TEST(TimeLimit, ALimitReadsInSecondsWithoutTrailingZeros) {
    // The fraction is as long as the value needs: none for whole seconds, one digit for 2500 ms
    // and nine for 1 ns.
    EXPECT_EQ(golden::limit_text(30s), "30 s");
    EXPECT_EQ(golden::limit_text(2500ms), "2.5 s");
    EXPECT_EQ(golden::limit_text(1ns), "0.000000001 s");
}

TEST(Grace, UnsetOrEmptyIsTheDefaultOtherwiseSecondsAsForTheTimeLimit) {
    EXPECT_EQ(golden::parse_grace(nullptr), golden::default_grace);
    EXPECT_EQ(golden::parse_grace(""), golden::default_grace);
    EXPECT_EQ(golden::parse_grace("0.5"), 500ms);
    for (const char* value : {"0", "-1", "1s"}) {
        try {
            golden::parse_grace(value);
            ADD_FAILURE() << "accepted " << value;
        } catch (const golden::time_limit_error& error) {
            EXPECT_EQ(error.what(),
                      "error: GOLDEN_ROOK_GRACE must be a positive number of seconds (such as 30 "
                      "or 2.5), got '" +
                          std::string(value) + "'");
        }
    }
}

TEST(OutputLimit, UnsetOrEmptyIsTheDefaultOtherwiseAPositiveWholeNumberOfBytes) {
    // This line pins the number itself, 256 times 1048576 or 268435456 bytes, and the next one
    // ties the named default to it.
    EXPECT_EQ(golden::parse_output_limit(nullptr), std::size_t{256} << 20);
    EXPECT_EQ(golden::parse_output_limit(""), golden::default_output_limit);
    EXPECT_EQ(golden::parse_output_limit("1"), 1u);
    EXPECT_EQ(golden::parse_output_limit("4611686018427387904"), std::size_t{1} << 62);
    // 4611686018427387905 is one more than two to the power of 62, the largest limit taken above.
    // A fraction is refused here, though the two settings in seconds take one.
    for (const char* value :
         {"0", "-1", "+1", "1.5", "1k", " 1", "4611686018427387905", "99999999999999999999"}) {
        try {
            golden::parse_output_limit(value);
            ADD_FAILURE() << "accepted " << value;
        } catch (const golden::time_limit_error& error) {
            EXPECT_EQ(error.what(),
                      "error: GOLDEN_ROOK_OUTPUT_LIMIT must be a positive whole number of bytes "
                      "(such as 1048576), got '" +
                          std::string(value) + "'");
        }
    }
}

}  // namespace
