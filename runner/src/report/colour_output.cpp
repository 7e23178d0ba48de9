#include "report/colour_output.hpp"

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

void colour_output::write_pretty(std::string_view word, colour_role role) {
    if (colour_ && term_ != nullptr) {
        term_->set_foreground(colour_of(role));
        out_.write(word);
        term_->reset();
    } else {
        out_.write(word);
    }
    out_.flush();
}

}  // namespace runner::report
