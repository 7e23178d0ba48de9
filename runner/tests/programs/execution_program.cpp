// A suite built on the runner for the runner's own tests: each test shows one
// way a test can end. The tests of the runner pick them by name with --exact.
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "runner/runner.hpp"

namespace {

// Stands behind two entries of main: `passes`, and `ignored`, which is made with `ignore` set to
// true, so its body is only there to be skipped.
void passes() {
    runner::print("printed by a passing test\n");
}

void fails_equality() {
    // Comes before the check, so that the failing test has output of its own to show besides the
    // text of its failure.
    runner::print("before the check\n");
    runner::assert_eq(1 + 1, 3, "arithmetic for fails_equality");
}

void fails_condition() {
    runner::assert_that(false, "1 > 2");
}

void prints_from_threads() {
    runner::print("from the test thread\n");
    std::cout << "through std::cout\n";
    std::cerr << "through std::cerr\n";
    auto helper = runner::spawn_thread([] { runner::print("from a helper thread\n"); });
    // Joined before the failure below, so the helper's text is already printed when the test ends.
    helper.join();
    runner::fail("after printing");
}

void throws_foreign() {
    throw std::runtime_error("a foreign exception");
}

// The one body here that returns a value: `runner::wrap` takes it as it takes the void ones.
int returns_two() {
    return 2;
}

void expects_failure() {
    runner::fail("expected to fail");
}

void expects_message() {
    runner::fail("the message holds the needle");
}

void expects_other_message() {
    // Lacks the word `needle`, which the entry `expects_message_wrong` asks for: the test does
    // fail, but not with the expected text.
    runner::fail("the message holds a haystack");
}

void does_not_fail() {}

void sleeps() {
    // Shared by `sleeps_a`, `sleeps_b` and `sleeps_c`. Without the variable each sleeps 20 ms; a
    // text that is no number makes atoi give 0, so the test does not sleep.
    const char* ms = std::getenv("EXECUTION_PROGRAM_SLEEP_MS");
    std::this_thread::sleep_for(std::chrono::milliseconds(ms ? std::atoi(ms) : 20));
}

void terminates() {
    runner::print("output before the end\n");
    // Nothing in the lambda catches the exception, so it leaves the body of the helper and not
    // that of the test.
    auto helper = runner::spawn_thread([] { throw std::logic_error("escaped from a helper"); });
    helper.join();
}

// Prints the size of the stack its thread was given.
void reports_stack_size() {
    // Stays 0 when the system call below fails, and the test then prints `stack 0`.
    std::size_t size = 0;
#ifdef _WIN32
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    size = high - low;
#else
    pthread_attr_t attributes;
    // Fills the attributes from the running thread rather than with defaults. They are destroyed
    // only on success, as only then do they hold anything.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
#endif
    runner::print("stack " + std::to_string(size) + "\n");
}

runner::test_entry make(const char* name, runner::test_function fn,
                        runner::expected_failure expected = {}, bool ignore = false) {
    runner::test_entry entry;
    entry.desc.name = name;
    entry.desc.source_path = "runner/tests/programs/execution_program.cpp";
    entry.desc.start_line = 1;
    entry.desc.start_col = 1;
    entry.desc.end_line = 1;
    entry.desc.end_col = 1 + static_cast<unsigned>(entry.desc.name.size());
    entry.desc.expected = std::move(expected);
    entry.desc.ignore = ignore;
    entry.desc.kind = runner::test_kind::unit;
    entry.run = std::move(fn);
    return entry;
}

using kind = runner::expected_failure::kind;

}  // namespace

int main(int argc, char** argv) {
    // Ascending name order, as a registry holds its tests.
    const runner::test_registry registry = {
        make("does_not_fail_but_should", runner::wrap(does_not_fail), {kind::any, {}}),
        make("expects_failure", runner::wrap(expects_failure), {kind::any, {}}),
        make("expects_message", runner::wrap(expects_message), {kind::with_message, "needle"}),
        make("expects_message_wrong", runner::wrap(expects_other_message),
             {kind::with_message, "needle"}),
        make("fails_condition", runner::wrap(fails_condition)),
        make("fails_equality", runner::wrap(fails_equality)),
        make("ignored", runner::wrap(passes), {}, true),
        make("passes", runner::wrap(passes)),
        make("prints_from_threads", runner::wrap(prints_from_threads)),
        make("reports_stack_size", runner::wrap(reports_stack_size)),
        make("returns_two", runner::wrap(returns_two)),
        make("sleeps_a", runner::wrap(sleeps)),
        make("sleeps_b", runner::wrap(sleeps)),
        make("sleeps_c", runner::wrap(sleeps)),
        make("terminates", runner::wrap(terminates)),
        make("throws_foreign", runner::wrap(throws_foreign)),
    };
    runner::runner_main(runner::arguments_from(argc, argv), registry);
    return runner::exit_success;
}
