// A suite whose tests register themselves, in this file and in
// registration_second_file.cpp, next to one explicitly registered test. With
// REGISTRATION_PROGRAM_DUPLICATE set, the explicit registry also holds a test
// named like one of the second file's.
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "runner/runner.hpp"

namespace registration_test {

// A project's own exception type, not derived from std::runtime_error.
class parse_error : public std::exception {
  public:
    const char* what() const noexcept override { return "bad token"; }
};

}  // namespace registration_test

RUNNER_TEST(adds_in_first_file) {
    runner::assert_eq(2 + 2, 4);
}

RUNNER_TEST(ignored_in_first_file, runner::ignored{"needs a network"}) {
    runner::fail("an ignored test ran");
}

RUNNER_TEST(fails_as_expected_in_first_file, runner::expect_failure{"boom"}) {
    runner::fail("boom, as expected");
}

RUNNER_TEST(escapes_runtime_error) {
    throw std::runtime_error("disk full");
}

RUNNER_TEST(escapes_custom_exception) {
    throw registration_test::parse_error();
}

RUNNER_TEST(escapes_int) {
    throw 42;
}

namespace {

void explicit_passes() {
    runner::assert_ne(1, 2);
}

}  // namespace

int main(int argc, char** argv) {
    runner::test_registry registry{
        {runner::describe("explicit_passes"), runner::wrap(explicit_passes)}};
    if (std::getenv("REGISTRATION_PROGRAM_DUPLICATE") != nullptr) {
        registry.push_back(
            {runner::describe("adds_in_second_file"), runner::wrap(explicit_passes)});
    }
    runner::runner_main(runner::arguments_from(argc, argv), registry);
    return runner::exit_success;
}
