// Per-test output capture. Each thread may have a capture target: a buffer that
// receives everything the thread prints through the print facility, std::cout
// and std::cerr. Threads without one print to the console.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace runner::capture {

// A part of a captured output: `length` bytes from `offset`.
struct output_span {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The last failure text written to a captured output, and what it said.
struct written_failure {
    std::string text;     // as written
    std::string message;  // the failure's message
    std::string summary;  // the line it named itself by; empty when it gave none
};

// A test's captured output, written by the test's threads, read by the runner
// after the test has completed; with it, the last failure text written to it
// and where the diffs of all its failure texts stand. Always owned by a
// shared_ptr (make_shared), so that a thread's target can be shared from it.
class buffer : public std::enable_shared_from_this<buffer> {
  public:
    void append(std::string_view bytes) {
        std::lock_guard lock(mutex_);
        bytes_.append(bytes);
    }
    // Appends a failure text; `diff` is where a diff stands in `failure.text`
    // (length 0: none).
    void append_failure(written_failure failure, output_span diff) {
        std::lock_guard lock(mutex_);
        if (diff.length != 0) diffs_.push_back({bytes_.size() + diff.offset, diff.length});
        bytes_.append(failure.text);
        last_failure_ = std::move(failure);
    }
    std::string contents() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    // Empty when no failure text was written.
    written_failure last_failure() const {
        std::lock_guard lock(mutex_);
        return last_failure_;
    }
    // In the order written, within contents().
    std::vector<output_span> diffs() const {
        std::lock_guard lock(mutex_);
        return diffs_;
    }

  private:
    mutable std::mutex mutex_;
    std::string bytes_;
    written_failure last_failure_;
    std::vector<output_span> diffs_;
};

// The calling thread's capture target, or null.
std::shared_ptr<buffer> thread_target();
// Makes `target` the calling thread's capture target, kept alive by the thread
// until it is replaced or the thread ends.
void set_thread_target(std::shared_ptr<buffer> target);

namespace detail {
// The calling thread's capture target as a plain pointer: a thread-local object
// with nothing to destroy, so that a thread that only runs a test under a
// scoped_target registers no destructor at its exit.
buffer*& current_target();
}  // namespace detail

// Sets the calling thread's capture target for the scope of the guard, which
// keeps the target alive meanwhile.
class scoped_target {
  public:
    explicit scoped_target(std::shared_ptr<buffer> target)
        : previous_(thread_target()), target_(std::move(target)) {
        detail::current_target() = target_.get();
    }
    ~scoped_target() {
        if (previous_) {
            set_thread_target(std::move(previous_));
        } else {
            detail::current_target() = nullptr;
        }
    }
    scoped_target(const scoped_target&) = delete;
    scoped_target& operator=(const scoped_target&) = delete;

  private:
    std::shared_ptr<buffer> previous_;
    std::shared_ptr<buffer> target_;
};

// Routes std::cout and std::cerr through the capture targets. Idempotent; the
// process's global hook, installed once and left in place until the process ends.
void install_stream_hook();

enum class stream { out, err };

// Writes to the calling thread's capture target, or to the console stream.
void write(stream which, std::string_view bytes);

}  // namespace runner::capture
