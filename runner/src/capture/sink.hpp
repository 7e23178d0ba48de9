// Per-test output capture. Each thread may have a capture target: a buffer that
// receives everything the thread prints through the print facility, std::cout
// and std::cerr. Threads without one print to the console.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace runner::capture {

// A test's captured output, written by the test's threads, read by the runner
// after the test has completed; with it, the message of the last failure text
// written to it.
class buffer {
  public:
    void append(std::string_view bytes) {
        std::lock_guard lock(mutex_);
        bytes_.append(bytes);
    }
    // Appends a failure text and keeps its message as the last failure's.
    void append_failure(std::string_view text, std::string message) {
        std::lock_guard lock(mutex_);
        bytes_.append(text);
        failure_message_ = std::move(message);
    }
    std::string contents() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    // Empty when no failure text was written.
    std::string failure_message() const {
        std::lock_guard lock(mutex_);
        return failure_message_;
    }

  private:
    mutable std::mutex mutex_;
    std::string bytes_;
    std::string failure_message_;
};

// The calling thread's capture target, or null.
std::shared_ptr<buffer> thread_target();
void set_thread_target(std::shared_ptr<buffer> target);

// Sets the calling thread's capture target for the scope of the guard.
class scoped_target {
  public:
    explicit scoped_target(std::shared_ptr<buffer> target) : previous_(thread_target()) {
        set_thread_target(std::move(target));
    }
    ~scoped_target() { set_thread_target(std::move(previous_)); }
    scoped_target(const scoped_target&) = delete;
    scoped_target& operator=(const scoped_target&) = delete;

  private:
    std::shared_ptr<buffer> previous_;
};

// Routes std::cout and std::cerr through the capture targets. Idempotent; the
// process's global hook, installed once and left in place until the process ends.
void install_stream_hook();

enum class stream { out, err };

// Writes to the calling thread's capture target, or to the console stream.
void write(stream which, std::string_view bytes);

}  // namespace runner::capture
