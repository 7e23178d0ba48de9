// Tests that register themselves where they are defined:
//
//   RUNNER_TEST(parses_an_empty_line) {
//       runner::assert_eq(parse("").size(), 0u);
//   }
//   RUNNER_TEST(reads_the_network, runner::ignored{"needs a network"}) { ... }
//   RUNNER_TEST(overflow_is_refused, runner::expect_failure{"overflow"}) { ... }
//
// Each is in the registry before main runs. runner::main(argc, argv) runs them;
// runner_main(args, registry) runs the explicit registry's tests first and then
// these. The registered tests stand ordered by source file, then line, then name,
// whatever the order the program's files were initialised in. A name registered
// twice (by either form) ends the run before any test with an error that names
// both places.
#pragma once

#include <optional>
#include <string>

#include "runner/check.hpp"
#include "runner/test.hpp"

namespace runner {

// The test does not run unless asked for with --ignored or --include-ignored.
struct ignored {
    std::optional<std::string> reason;
};

// The test passes only when it fails; with a message, only when its failure text
// contains it.
struct expect_failure {
    std::optional<std::string> message;
};

namespace detail {
void apply(test_description& desc, const ignored& attribute);
void apply(test_description& desc, const expect_failure& attribute);
void register_test(test_entry entry);
}  // namespace detail

// Registers a test when constructed; RUNNER_TEST makes one per test.
class auto_registration {
  public:
    template <class... Attributes>
    auto_registration(const char* name, void (*function)(), source_position where,
                      const Attributes&... attributes) {
        test_entry entry;
        entry.desc.name = name;
        entry.desc.source_path = where.file;
        entry.desc.start_line = where.line;
        entry.desc.start_col = where.column;
        entry.desc.end_line = where.line;
        entry.desc.end_col = where.column;
        (detail::apply(entry.desc, attributes), ...);
        entry.run = wrap(function);
        detail::register_test(std::move(entry));
    }
};

// The tests registered so far, ordered by source file, then line, then name.
test_registry registered_tests();

// A description named `name` at the position of the call, for explicit
// registration: its failures and its listing carry that position.
test_description describe(std::string name, source_position where = source_position::current());

// Runs the registered tests with the program's arguments (runner_main with an
// empty explicit registry); returns exit_success when runner_main returns.
int main(int argc, char** argv);

}  // namespace runner

// Defines the test function NAME and registers it under that name, with the
// attributes given after it (runner::ignored, runner::expect_failure).
#define RUNNER_TEST(NAME, ...)                                                          \
    static void NAME();                                                                 \
    static const ::runner::auto_registration runner_registration_##NAME(                \
        #NAME, &NAME, ::runner::source_position::current() __VA_OPT__(, ) __VA_ARGS__); \
    static void NAME()
