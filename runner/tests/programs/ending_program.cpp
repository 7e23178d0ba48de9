// A suite built on the runner for the tests of how its process ends: an exit
// hook that says when it runs, a test that blocks until the process ends, a test
// that fails at once, one that fails once the blocking test runs, one that
// gives a warning, and a second one that blocks.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "runner/notices.hpp"
#include "runner/runner.hpp"

namespace {

// Written straight to the descriptor, past any capture, so that the test that
// started the program sees it at once.
void say(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Set once "blocks" has said that it blocks.
std::atomic<bool> blocking{false};

void blocks() {
    say("blocking\n");
    blocking = true;
    blocking.notify_all();
    while (true) ::pause();
}

// Blocks as "blocks" does, under a name that the filter "blocks" does not take.
void hangs() {
    say("hanging\n");
    while (true) ::pause();
}

void fails() {
    runner::fail("fails at once");
}

// Fails only while "blocks" runs, so that a fail-fast stop always finds it running.
// (Its name holds none of the other names, which the tests use as filters.)
void gives_up_while_blocked() {
    blocking.wait(false);
    runner::fail("fails while blocks runs");
}

void passes() {}

void warns() {
    runner::warn("a test's warning");
}

runner::test_entry make(const char* name, void (*fn)()) {
    runner::test_entry entry;
    entry.desc.name = name;
    entry.desc.source_path = "runner/tests/programs/ending_program.cpp";
    entry.desc.start_line = 1;
    entry.desc.start_col = 1;
    entry.desc.end_line = 1;
    entry.desc.end_col = 1 + static_cast<unsigned>(entry.desc.name.size());
    entry.run = runner::wrap(fn);
    return entry;
}

}  // namespace

int main(int argc, char** argv) {
    runner::set_exit_hook([] { say("exit hook ran\n"); });
    const runner::test_registry registry = {
        make("blocks", blocks),
        make("fails", fails),
        make("gives_up_while_blocked", gives_up_while_blocked),
        make("passes", passes),
        make("warns", warns),
        make("hangs", hangs),
    };
    runner::runner_main(runner::arguments_from(argc, argv), registry);
    return runner::exit_success;
}
