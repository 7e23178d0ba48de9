#include "capture/terminate_hook.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "capture/failure_text.hpp"
#include "capture/sink.hpp"
#include "runner/check.hpp"

namespace runner::capture {
namespace {

// The terminate handler that was in place before the hook; process-wide, like
// the handler itself.
std::terminate_handler previous_handler = nullptr;

failure describe_current_exception() {
    try {
        if (const std::exception_ptr current = std::current_exception()) {
            std::rethrow_exception(current);
        }
    } catch (const test_failure& f) {
        return {position_text(f.where()), f.message(), f.frames(), f.details()};
    } catch (const std::exception& e) {
        return {"<unknown>", e.what(), {}};
    } catch (...) {
        return {"<unknown>", "a non-standard exception", {}};
    }
    return {"<unknown>", "std::terminate called without an active exception", {}};
}

[[noreturn]] void on_terminate() {
    const auto target = thread_target();
    // The thread may have died while writing a failure text: never wait for the lock.
    std::unique_lock lock(failure_lock(), std::try_to_lock);
    if (target) {
        const std::string output = target->contents();
        std::fwrite(output.data(), 1, output.size(), stdout);
    }
    std::fflush(stdout);
    const failure what = describe_current_exception();
    set_thread_target(nullptr);  // the failure text goes to standard error now
    const std::string text = failure_text(what);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

terminate_hook::terminate_hook() {
    previous_handler = std::set_terminate(on_terminate);
}

terminate_hook::~terminate_hook() {
    std::set_terminate(previous_handler);
}

}  // namespace runner::capture
