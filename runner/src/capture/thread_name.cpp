#include "capture/thread_name.hpp"

namespace runner::capture {
namespace {

// A pointer, with nothing to destroy: a thread registers no destructor for it.
thread_local const std::string* current_name = nullptr;

}  // namespace

std::string thread_name() {
    return current_name == nullptr || current_name->empty() ? "<unnamed>" : *current_name;
}

void set_thread_name(const std::string& name) {
    current_name = &name;
    set_os_thread_name(name, false);
}

void set_started_thread_name(const std::string& name) {
    current_name = &name;
    set_os_thread_name(name, true);
}

}  // namespace runner::capture
