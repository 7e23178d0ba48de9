#include "execution/process_end.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "capture/failure_text.hpp"
#include "execution/end_requests.hpp"
#include "execution/host_files.hpp"
#include "output/temporary_files.hpp"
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

// The interruption work of the run going on, and the lock held while it is set,
// cleared or done.
struct interruption_slot {
    std::mutex mutex;
    std::function<void(int)> work;
};

interruption_slot& interruption() {
    static interruption_slot slot;
    return slot;
}

// Sets (or with an empty `work`, clears) the interruption work, once a notice
// that has begun is done.
void set_interruption_work(std::function<void(int)> work) {
    const std::lock_guard lock(interruption().mutex);
    interruption().work = std::move(work);
}

}  // namespace

void end_process(int status) {
    output::remove_temporary_files();
    run_exit_hook();
    remove_premature_exit_file();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

void end_with_error(const std::string& message) {
    std::fflush(stdout);
    const std::string text = "error: " + message + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    end_process(exit_failure);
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
    while (ending_signal.load() != 0) std::this_thread::sleep_for(std::chrono::hours(1));
}

interruption_work::interruption_work(std::function<void(int request)> work) {
    set_interruption_work(std::move(work));
}

interruption_work::~interruption_work() {
    set_interruption_work(nullptr);
}

void watch_end_signals() {
    watch_end_requests([](int signal) {
        // The work is done here, on an ordinary thread, never in a handler. From
        // now on no other thread ends the process by a status.
        ending_signal = signal;
        {
            const std::lock_guard lock(interruption().mutex);
            if (interruption().work) interruption().work(signal);
        }
        output::remove_temporary_files();
        std::call_once(hook_once(), [] {
            if (exit_hook()) exit_hook()();
        });
        end_by_request(signal);
    });
}

}  // namespace runner::execution

namespace runner {

void set_exit_hook(std::function<void()> hook) {
    execution::exit_hook() = std::move(hook);
}

end_signal_notice::end_signal_notice(std::function<void(const char* signal)> notice) {
    execution::set_interruption_work([notice = std::move(notice)](int request) {
        notice(execution::end_request_name(request));
    });
}

end_signal_notice::~end_signal_notice() {
    execution::set_interruption_work(nullptr);
}

}  // namespace runner
