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

// While it lives, an end signal (SIGINT, SIGTERM, SIGHUP; Ctrl+C and the like on
// Windows) first calls `notice` with its name ("SIGINT"), on the thread that
// waits for signals. Meant for an exit hook that waits for a person, such as a
// question on the terminal: the process ends by the signal only once the hook has
// returned, so the notice is how the hook learns that it should stop asking.
// `notice` must be quick and safe against the hook's own thread. One at a time,
// and not while a run is going on (the run's own end work takes that place); the
// object's end waits for a notice that has begun.
class end_signal_notice {
  public:
    explicit end_signal_notice(std::function<void(const char* signal)> notice);
    ~end_signal_notice();
    end_signal_notice(const end_signal_notice&) = delete;
    end_signal_notice& operator=(const end_signal_notice&) = delete;
};

}  // namespace runner
