/*
 * Turns colour requests into escape sequences from a terminal description. The colour count is
 * fixed at construction, and set_foreground tests against it before using setaf. Both public
 * operations go through write, which expands the capability, strips its padding and sends the
 * result to the stream.
 */
#include "terminal/terminfo_terminal.hpp"

#include <array>
#include <string>
#include <system_error>

#include "terminal/padding.hpp"

namespace runner::terminal {

namespace {

unsigned colour_count_of(const description& d) {
    // Zero colours makes set_foreground write nothing.
    if (d.string("setaf") == nullptr || d.string("setab") == nullptr) return 0;
    const auto colours = d.number("colors");
    return colours ? static_cast<unsigned>(*colours) : 0;
}

}  // namespace

// The count is read from description_, not from the moved-from desc, so description_ must stay
// declared before colours_.
terminfo_terminal::terminfo_terminal(description desc, output::output_stream& out)
    : description_(std::move(desc)), out_(out), colours_(colour_count_of(description_)) {}

void terminfo_terminal::set_foreground(unsigned colour) {
    // With 8 colours, 9 becomes 1; with 16 it stays 9.
    if (colour >= 8 && colour <= 15 && colour >= colours_) colour -= 8;
    if (colours_ <= colour) return;
    // colour < colours_ <= INT32_MAX, so it fits the parameter type.
    const std::array<std::int32_t, 1> parameters{static_cast<std::int32_t>(colour)};
    // The dereference relies on the check above: a colour count above zero implies that setaf
    // exists.
    write("setaf", *description_.string("setaf"), parameters);
}

void terminfo_terminal::reset() {
    for (const std::string_view name : {"sgr0", "sgr", "op"}) {
        if (const std::string* capability = description_.string(name)) {
            write(name, *capability, {});
            return;
        }
    }
}

void terminfo_terminal::write(std::string_view name, const std::string& capability,
                              std::span<const std::int32_t> parameters) {
    std::string sequence;
    try {
        // statics_ is passed to each expansion, so static variables set by one capability are
        // still there for the next.
        sequence = strip_padding(expand(capability, parameters, statics_));
    } catch (const expansion_error& e) {
        throw output::io_error(
            std::make_error_code(std::errc::invalid_argument),
            "terminal capability " + std::string(name) + " cannot be expanded (" + e.what() + ")");
    }
    if (!sequence.empty()) out_.write(sequence);
}

}  // namespace runner::terminal
