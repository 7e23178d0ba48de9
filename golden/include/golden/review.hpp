// The review of pending changes: each golden file's path and diff in turn, and
// the person's answer from the terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "golden/platform.hpp"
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

// Says how many changes wait for review ("3 changes wait for review"), then
// shows each change of `changes` on `out` (its golden file's path, then the
// diff of its old content against the new, removed lines red and added ones
// green with `colour`, then its notes) and asks: y accepts it (`accept` writes it), n rejects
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

// A person's terminal as a stream buffer for the review's text, whatever
// standard output is: written on each sync.
class terminal_buffer : public std::streambuf {
  public:
    explicit terminal_buffer(const person_terminal& terminal) : terminal_(terminal) {}

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    const person_terminal& terminal_;
    std::string pending_;
};

// True when the review's diff may be coloured: TERM names a terminal (not
// "dumb"), and NO_COLOR is unset. The review speaks on a terminal only.
bool review_in_colour();

}  // namespace golden
