// The second source file of registration_program: its tests register
// themselves as well.
#include "runner/runner.hpp"

RUNNER_TEST(adds_in_second_file) {
    runner::assert_eq(1 + 1, 2);
}

RUNNER_TEST(compares_in_second_file) {
    runner::assert_lt(1, 2);
}
