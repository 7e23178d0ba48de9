#include "report/colour_output.hpp"

namespace runner::report {

void colour_output::write_plain(std::string_view text) {
    out_.write(text);
    out_.flush();
}

void colour_output::write_pretty(std::string_view word, unsigned colour) {
    if (colour_ && term_ != nullptr) {
        term_->set_foreground(colour);
        out_.write(word);
        term_->reset();
    } else {
        out_.write(word);
    }
    out_.flush();
}

}  // namespace runner::report
