// The review of pending changes: each golden file's path and diff in turn, and
// the person's answer from the terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <streambuf>
#include <vector>

#include "golden/run_record.hpp"

namespace golden {

struct review_counts {
    std::size_t accepted = 0;
    std::size_t rejected = 0;
    // An end signal stopped the review: the changes left neither asked about
    // nor written.
    std::size_t unreviewed = 0;
    bool interrupted = false;
};

// The name of the end signal that came ("SIGINT"), or null while none has.
using end_signal_seen = std::function<const char*()>;

// Shows each change of `changes` on `out` (its golden file's path, then the
// diff of its old content against the new, removed lines red and added ones
// green with `colour`) and asks: y accepts it (`accept` writes it), n rejects
// it, a accepts it and every one after it, q rejects it and every one after
// it. Another answer asks again; the end of the input is q. Ends with the
// summary line "review: N accepted, M rejected".
// Once `interrupted` names an end signal, the answer being given is carried out
// and nothing after it is asked or written; the last line is then "review
// interrupted by SIGNAL: N accepted, M rejected, K not reviewed".
review_counts review_changes(const std::vector<pending_change>& changes, std::istream& in,
                             std::ostream& out, bool colour,
                             const std::function<void(const pending_change&)>& accept,
                             const end_signal_seen& interrupted = {});

// The process's standard output as a stream buffer, written through stdio (so
// past the capture of a test's output), flushed on each sync.
class stdout_buffer : public std::streambuf {
  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;
};

// True when the review's diff may be coloured: standard output is a terminal
// that TERM names (not "dumb"), and NO_COLOR is unset.
bool review_in_colour();

}  // namespace golden
