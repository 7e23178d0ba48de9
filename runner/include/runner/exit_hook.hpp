// Work a suite must get done before its process ends, however it ends.
#pragma once

#include <functional>

namespace runner {

// Sets the work the runner does once before the process ends: when a run or a
// listing has ended (also a run decided early while tests were still running:
// those are abandoned, never waited for), and when SIGINT, SIGTERM or SIGHUP
// arrives, before the process ends by that signal. Typical work: stopping the
// programs the tests started and removing what they made.
//
// It runs on the runner's own thread or on the thread that waits for signals,
// while abandoned tests may still be running, so it must be safe against them; it
// must return. Set it before runner_main; a later call replaces it.
void set_exit_hook(std::function<void()> hook);

}  // namespace runner
