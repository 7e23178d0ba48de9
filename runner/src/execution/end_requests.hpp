// The system's requests that the process end (SIGINT, SIGTERM and SIGHUP; on
// Windows the console's Ctrl+C, Ctrl+Break and close events), and the rule for
// writes to a pipe that no one reads.
#pragma once

namespace runner::execution {

using end_request_handler = void (*)(int request);

// Starts watching for end requests: the first one calls `handler` once, on a
// thread of its own, never in a signal handler. A request that the process
// ignored when it started stays ignored. Call once, before any other thread
// starts (threads started later inherit what this sets).
void watch_end_requests(end_request_handler handler);

// The request's name as reports give it: "SIGTERM", "Ctrl+C", ...
const char* end_request_name(int request);

// Ends the process the way `request` ends it when nothing watches for it.
[[noreturn]] void end_by_request(int request);

// A write to a pipe whose reader went away gives a write error instead of
// ending the process.
void ignore_broken_pipes();

}  // namespace runner::execution
