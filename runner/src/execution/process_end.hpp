// How the runner ends its own process: the suite's exit hook, run once on every
// way out, and the thread that turns SIGINT, SIGTERM and SIGHUP into the run's
// interruption work, that hook and then the process's end by the same signal.
#pragma once

#include <functional>
#include <string>

#include "runner/check.hpp"

namespace runner::execution {

// Removes the temporary files of report files not yet in place, runs the suite's
// exit hook, then ends the process without running static destructors: test
// threads may still be running (fail-fast, output errors) and must not see the
// runner torn down.
[[noreturn]] void end_process(int status);

// A failure of what the run was set up with (a report file that cannot be
// written): the line "error: MESSAGE" on standard error, status 101.
[[noreturn]] void end_with_error(const std::string& message);

// A failure on the runner's own thread: the failure text of 'main', status 101.
[[noreturn]] void fail_main(std::string message,
                            source_position where = source_position::current());

// Runs the exit hook unless it has run or is running; in that case waits until it
// has finished. When a signal started it, never returns: the process ends by the
// signal.
void run_exit_hook();

// The work an end signal does first, on the thread that waits for signals and
// before the exit hook: a run writes what its report files hold so far and puts
// them in place. Set for as long as the object lives; the object's end waits
// until work that has begun is done. One at a time.
class interruption_work {
  public:
    explicit interruption_work(std::function<void(int request)> work);
    ~interruption_work();
    interruption_work(const interruption_work&) = delete;
    interruption_work& operator=(const interruption_work&) = delete;
};

// Blocks SIGINT, SIGTERM and SIGHUP on the calling thread (every thread started
// later inherits that) and starts the thread that waits for them. A signal that
// was ignored when the process started stays ignored. Call once, before any other
// thread starts.
void watch_end_signals();

}  // namespace runner::execution
