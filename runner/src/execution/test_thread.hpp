// Running one test: the body that runs on the test's thread, and the thread itself.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <system_error>

#include "execution/completion.hpp"
#include "runner/test.hpp"
#include "settings/environment.hpp"
#include "settings/run_settings.hpp"

namespace runner::execution {

// The stack size of test threads when RUNNER_MIN_STACK does not set one.
inline constexpr std::size_t default_stack_size = std::size_t{2} * 1024 * 1024;

// Everything a test's thread needs; the pointed-to objects outlive the thread
// or the process ends first.
struct test_job {
    std::size_t index = 0;
    const test_entry* entry = nullptr;
    bool capture = true;
    const std::optional<settings::time_options>* time = nullptr;
    completion_channel* channel = nullptr;
    std::size_t stack_size = default_stack_size;
};

// Runs the test on the calling thread: captures its output, settles its outcome
// and sends the completion record in `slot`, made before the test runs. The
// record is sent whatever happens, also when memory runs out after the test's
// body (its record then says so). The thread keeps its name.
void run_test(const test_job& job, completion_slot& slot) noexcept;

// The stack size that test threads are asked for: RUNNER_MIN_STACK as a decimal
// byte count, else default_stack_size (also when the value is not such a count).
// A thread gets at least the runner's own minimum (64 KiB; 1 MiB in sanitizer
// builds). A value that is not UTF-8 throws settings::setup_error naming the
// variable.
std::size_t test_stack_size(const settings::env_lookup& env);

// A started test thread. Move-only; joins in its destructor.
class test_thread {
  public:
    // Starts run_test(job) on a new thread named after the test, with the
    // test's completion slot made here, on the calling thread. Returns the
    // system's error when the thread cannot be created.
    static std::optional<test_thread> start(const test_job& job, std::error_code& error);

    test_thread(test_thread&& other) noexcept;
    test_thread& operator=(test_thread&& other) noexcept;
    test_thread(const test_thread&) = delete;
    ~test_thread();

    // Waits for the thread to end.
    void join();

    struct state;  // shared with the thread's entry function

  private:
    explicit test_thread(std::unique_ptr<state> s);
    std::unique_ptr<state> state_;
};

}  // namespace runner::execution
