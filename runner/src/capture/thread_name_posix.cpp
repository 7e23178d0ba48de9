#include <pthread.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include "capture/thread_name.hpp"

namespace runner::capture {

void set_os_thread_name(const std::string& name, bool started) {
#if defined(__linux__)
    // The process's first thread keeps its kernel name: it is the program's
    // name, which ps, top and kill by name go by.
    if (!started && ::syscall(SYS_gettid) == ::getpid()) return;
    // The kernel keeps at most 15 bytes; the full name lives in current_name.
    char shortened[16] = {};
    name.copy(shortened, sizeof shortened - 1);
    pthread_setname_np(pthread_self(), shortened);
#else
    (void)name;
    (void)started;
#endif
}

std::uint64_t os_thread_id() {
#if defined(__linux__)
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
#else
    return reinterpret_cast<std::uint64_t>(pthread_self());
#endif
}

}  // namespace runner::capture
