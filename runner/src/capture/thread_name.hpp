// Thread names and identifiers, as failure texts show them.
#pragma once

#include <cstdint>
#include <string>

namespace runner::capture {

// The calling thread's name as failure texts show it: the name the runner gave
// it, else "<unnamed>".
std::string thread_name();
// Names the calling thread (also for debuggers, as far as the system allows;
// the process's first thread keeps the program's name there). The thread keeps
// a reference to `name`, which must outlive the thread's use of it.
void set_thread_name(const std::string& name);
// The same for a thread that the runner itself has just started, which is never
// the process's first: it is named without asking the system which thread it is.
void set_started_thread_name(const std::string& name);
// The operating system's identifier of the calling thread.
std::uint64_t os_thread_id();
// Gives the calling thread the name where the system's tools show it (the
// platform's part of set_thread_name); `started` when the runner started the
// thread, which then cannot be the process's first.
void set_os_thread_name(const std::string& name, bool started);

}  // namespace runner::capture
