#include "execution/process_end.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "capture/failure_text.hpp"
#include "runner/exit_hook.hpp"
#include "runner/main.hpp"

namespace runner::execution {
namespace {

// The suite's exit hook: process-wide, as the process's end is.
std::function<void()>& exit_hook() {
    static std::function<void()> hook;
    return hook;
}

std::once_flag& hook_once() {
    static std::once_flag once;
    return once;
}

// The signal the process is ending by, 0 while none.
std::atomic<int> ending_signal{0};

[[noreturn]] void end_by(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Not reached: the default action of these signals ends the process.
    ::_exit(128 + signal);
}

}  // namespace

void end_process(int status) {
    run_exit_hook();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

void fail_main(std::string message, source_position where) {
    capture::write_failure({capture::position_text(where), std::move(message), {}});
    end_process(exit_failure);
}

void run_exit_hook() {
    std::call_once(hook_once(), [] {
        if (exit_hook()) exit_hook()();
    });
    // A signal thread that got here first ends the process by its signal; any
    // other thread must not end it by a status before that.
    while (ending_signal.load() != 0) ::pause();
}

void watch_end_signals() {
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&watched, signal);
    }
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    std::thread([watched] {
        int signal = 0;
        while (::sigwait(&watched, &signal) != 0) {
        }
        // The work is done here, on an ordinary thread, never in a handler.
        std::call_once(hook_once(), [signal] {
            ending_signal = signal;
            if (exit_hook()) exit_hook()();
        });
        end_by(signal);
    }).detach();
}

}  // namespace runner::execution

namespace runner {

void set_exit_hook(std::function<void()> hook) {
    execution::exit_hook() = std::move(hook);
}

}  // namespace runner
