// A small suite on the runner: tests that register themselves where they are
// defined (here and in example_strings.cpp), one test registered explicitly, and
// the entry that runs them all.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "runner/runner.hpp"

namespace {

std::optional<int> parse_digit(char c) {
    if (c < '0' || c > '9') return std::nullopt;
    return c - '0';
}

}  // namespace

RUNNER_TEST(digits_parse_to_their_value) {
    runner::assert_eq(parse_digit('7'), std::optional<int>(7));
    runner::assert_eq(parse_digit('x'), std::optional<int>());
}

RUNNER_TEST(a_third_is_close_to_its_decimal) {
    runner::assert_near(1.0 / 3.0, 0.333333, 1e-6);
}

RUNNER_TEST(a_missing_key_throws) {
    const std::map<std::string, int> counts{{"rook", 1}};
    runner::assert_throws<std::out_of_range>([&] { (void)counts.at("pawn"); });
}

RUNNER_TEST(runs_only_on_request, runner::ignored{"slow: run with --include-ignored"}) {
    runner::assert_gt(1'000'000, 0);
}

RUNNER_TEST(division_by_zero_is_refused, runner::expect_failure{"division by zero"}) {
    runner::fail("division by zero");
}

namespace {

void words_join_with_one_blank() {
    const std::string joined = std::string("golden") + " " + "rook";
    runner::assert_eq(joined, std::string("golden rook"));
}

}  // namespace

int main(int argc, char** argv) {
    runner::runner_main(runner::arguments_from(argc, argv),
                        {
                            {runner::describe("words_join_with_one_blank"),
                             runner::wrap(words_join_with_one_blank)},
                        });
    return runner::exit_success;
}
