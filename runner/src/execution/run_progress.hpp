// What the run loop shares with the thread that waits for end signals: the tests
// running now and whether the run's report files are closed, under one lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

namespace runner::execution {

struct running_test {
    std::size_t test;  // index in the dispatch order
    std::chrono::steady_clock::time_point started;
};

struct run_progress {
    // Held while the loop reports a test's start or its outcome, and while the
    // report files are closed.
    std::mutex mutex;
    std::vector<running_test> running;  // started, outcome not yet reported
    // Set once the report files are being put in place, by the run's end or by
    // an end signal; nothing more is reported to them after that.
    bool closed = false;
};

}  // namespace runner::execution
