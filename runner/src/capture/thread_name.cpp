/*
 * Keeps each thread's full name in thread-local storage and passes it on to the system's own
 * thread naming.
 */
#include "capture/thread_name.hpp"

namespace runner::capture {
namespace {

thread_local std::string current_name;

}  // namespace

std::string thread_name() {
    return current_name.empty() ? "<unnamed>" : current_name;
}

void set_thread_name(const std::string& name) {
    current_name = name;
    set_os_thread_name(name);
}

}  // namespace runner::capture
