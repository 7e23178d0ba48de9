/*
 * Starts a POSIX thread through a heap-allocated handle that carries the entry function and its
 * argument across the C interface. The handle is kept only once creation succeeds, and join
 * releases it.
 */
#include <pthread.h>

#include <algorithm>
#include <climits>

#include "execution/native_thread.hpp"

namespace runner::execution {

struct native_thread::handle {
    pthread_t id{};
    entry_function entry = nullptr;
    void* argument = nullptr;
};

namespace {

extern "C" void* native_thread_main(void* state) {
    const auto* h = static_cast<const native_thread::handle*>(state);
    h->entry(h->argument);
    return nullptr;
}

}  // namespace

native_thread::native_thread() = default;
native_thread::native_thread(native_thread&&) noexcept = default;
native_thread& native_thread::operator=(native_thread&&) noexcept = default;
native_thread::~native_thread() = default;

std::error_code native_thread::start(std::size_t stack_size, entry_function entry, void* argument) {
    // The new thread reads this handle through a raw pointer, so it must keep its address when the
    // native_thread is moved.
    auto started = std::make_unique<handle>();
    started->entry = entry;
    started->argument = argument;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // A request below the system minimum is raised to it, since pthread_attr_setstacksize would
    // reject it.
    pthread_attr_setstacksize(&attributes,
                              std::max(stack_size, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
    const int result = pthread_create(&started->id, &attributes, native_thread_main, started.get());
    pthread_attr_destroy(&attributes);
    // pthread_create returns its error number directly instead of setting errno. On failure
    // handle_ is unchanged and the new handle is freed.
    if (result != 0) return {result, std::generic_category()};
    handle_ = std::move(started);
    return {};
}

void native_thread::join() {
    // Nothing to wait for: never started, already joined or moved from.
    if (!handle_) return;
    pthread_join(handle_->id, nullptr);
    handle_.reset();
}

}  // namespace runner::execution
