// The failure text a thread leaves when it fails:
//
//   <empty line>
//   thread '<name>' (<os thread id>) panicked at <file>:<line>:<column>:
//   <message>
//   note: run with `RUNNER_BACKTRACE=1` environment variable to display a backtrace
//
// The note stands in the first failure text of the process only, and only while
// backtraces are off; with backtraces on a backtrace follows every text instead.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runner/check.hpp"
#include "runner/test.hpp"

namespace runner::capture {

// "file:line:column" of a check, and of a test's own name in its source.
std::string position_text(const source_position& where);
std::string position_text(const test_description& test);

struct failure {
    std::string position;  // "file:line:column"
    std::string message;
    std::vector<void*> frames;     // empty unless backtraces are on
    failure_details details = {};  // what the failure tells the reports
};

// Assembles the calling thread's failure text. Takes the first-failure note
// when it is still due (a process-wide flag, cleared by the first taker).
std::string failure_text(const failure& what);

// Writes the calling thread's failure text, in one piece and under a
// process-wide lock, to its capture target (which keeps its message as the
// test's last failure) or else to standard error.
void write_failure(const failure& what);

// The process-wide lock under which failure texts are written.
std::mutex& failure_lock();

}  // namespace runner::capture
