#include <process.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "execution/native_thread.hpp"

namespace runner::execution {

struct native_thread::handle {
    HANDLE thread = nullptr;
    entry_function entry = nullptr;
    void* argument = nullptr;
};

namespace {

unsigned __stdcall native_thread_main(void* state) {
    const auto* h = static_cast<const native_thread::handle*>(state);
    h->entry(h->argument);
    return 0;
}

}  // namespace

native_thread::native_thread() = default;
native_thread::native_thread(native_thread&&) noexcept = default;
native_thread& native_thread::operator=(native_thread&&) noexcept = default;
native_thread::~native_thread() = default;

std::error_code native_thread::start(std::size_t stack_size, entry_function entry, void* argument) {
    auto started = std::make_unique<handle>();
    started->entry = entry;
    started->argument = argument;
    // The size is what the thread reserves; the C runtime's thread start keeps
    // its per-thread state right.
    // More than the call can ask for is a shortage, as where the system refuses.
    if (stack_size > UINT_MAX) {
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    }
    const std::uintptr_t thread =
        _beginthreadex(nullptr, static_cast<unsigned>(stack_size), native_thread_main,
                       started.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == 0) return {errno, std::generic_category()};
    started->thread = reinterpret_cast<HANDLE>(thread);
    handle_ = std::move(started);
    return {};
}

void native_thread::join() {
    if (!handle_) return;
    WaitForSingleObject(handle_->thread, INFINITE);
    CloseHandle(handle_->thread);
    handle_.reset();
}

}  // namespace runner::execution
