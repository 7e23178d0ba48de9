// The output of the human-readable forms: plain text, and single words
// coloured through a terminal when the colour flag is on.
#pragma once

#include <string_view>

#include "output/stream.hpp"
#include "terminal/terminal.hpp"

namespace runner::report {

// What a coloured word says; each role has its one colour.
enum class colour_role {
    success,  // green: "ok", "."
    failure,  // red: "FAILED", a duration past its critical time
    warning,  // yellow: "ignored", "i", a duration past its warning time
};

class colour_output {
  public:
    // `term` may be null (no terminal could be set up): then nothing is coloured.
    colour_output(output::output_stream& out, terminal::terminal* term, bool colour)
        : out_(out), term_(term), colour_(colour) {}

    // Writes the text and flushes.
    void write_plain(std::string_view text);
    // Writes the word in the role's colour (only with a terminal and the flag on)
    // and flushes.
    void write_coloured(std::string_view word, colour_role role);

    // Writes a unified diff with its removed lines in the failure role's colour
    // and its added lines in the success role's (only with a terminal and the
    // flag on; the `---`/`+++` headers stay plain), and flushes.
    void write_diff(std::string_view diff);

    bool colour() const { return colour_ && term_ != nullptr; }
    output::output_stream& stream() { return out_; }

  private:
    output::output_stream& out_;
    terminal::terminal* term_;
    bool colour_;
};

}  // namespace runner::report
