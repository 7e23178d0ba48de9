/*
 * Writes report text to one output stream, setting the terminal's foreground colour before a word
 * or diff line and resetting it after. Without a terminal or with the flag off, the same text goes
 * out uncoloured. Each call ends with a flush.
 */
#include "report/colour_output.hpp"

#include <iterator>

#include "common/lines.hpp"

namespace runner::report {

void colour_output::write_plain(std::string_view text) {
    out_.write(text);
    out_.flush();
}

namespace {

terminal::colour colour_of(colour_role role) {
    switch (role) {
        case colour_role::success:
            return terminal::green;
        case colour_role::failure:
            return terminal::red;
        case colour_role::warning:
            break;
    }
    return terminal::yellow;
}

}  // namespace

void colour_output::write_coloured(std::string_view word, colour_role role) {
    if (colour_ && term_ != nullptr) {
        term_->set_foreground(colour_of(role));
        out_.write(word);
        term_->reset();
    } else {
        out_.write(word);
    }
    out_.flush();
}

void colour_output::write_diff(std::string_view diff) {
    if (!colour()) {
        write_plain(diff);
        return;
    }
    const common::lines lines(diff);
    bool header_next = false;  // the "+++ " line after a "--- " header line
    for (auto at = lines.begin(); at != lines.end(); ++at) {
        const std::string_view line = common::without_feed(*at);
        const auto next = std::next(at);
        // A removed line whose text begins with "-- " also starts with "--- ", so it counts as a
        // header only when a "+++ " line follows directly.
        const bool header = header_next || (line.starts_with("--- ") && next != lines.end() &&
                                            (*next).starts_with("+++ "));
        // Goes back to false after the second header line: in "--- a", "+++ b", "+x", the last is
        // coloured as an added line.
        header_next = !header_next && header;
        if (!header && (line.starts_with('-') || line.starts_with('+'))) {
            term_->set_foreground(
                colour_of(line.starts_with('-') ? colour_role::failure : colour_role::success));
            out_.write(line);
            term_->reset();
        } else {
            out_.write(line);
        }
        // The line feed goes out after the reset, and only if the line had one.
        if (line.size() < (*at).size()) out_.write("\n");
    }
    out_.flush();
}

}  // namespace runner::report
