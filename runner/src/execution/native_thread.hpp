// A thread of the operating system with a chosen stack size, which standard
// threads cannot ask for: the test threads run on these.
#pragma once

#include <cstddef>
#include <memory>
#include <system_error>

namespace runner::execution {

class native_thread {
  public:
    using entry_function = void (*)(void* argument);

    native_thread();
    native_thread(native_thread&&) noexcept;
    native_thread& operator=(native_thread&&) noexcept;
    native_thread(const native_thread&) = delete;
    native_thread& operator=(const native_thread&) = delete;
    // A started thread must have been joined.
    ~native_thread();

    // Runs entry(argument) on a new thread with a stack of at least stack_size
    // bytes (more when the system needs more). The system's error when the
    // thread cannot be created.
    std::error_code start(std::size_t stack_size, entry_function entry, void* argument);

    // Waits until the started thread has ended.
    void join();

    struct handle;  // the system's thread handle, shared with the thread's entry

  private:
    std::unique_ptr<handle> handle_;
};

}  // namespace runner::execution
