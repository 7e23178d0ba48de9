#include "terminal/console_terminal.hpp"

#include <array>

namespace runner::terminal {

namespace {

// Console bits (blue 1, green 2, red 4) to colour numbers (red 1, green 2,
// blue 4) and back: the same swap of the red and blue bits both ways.
constexpr std::array<unsigned, 8> swap_red_blue{0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

unsigned colour_from_console(unsigned bits) {
    return swap_red_blue[bits & 7u] + ((bits & 8u) != 0 ? 8 : 0);
}

std::uint16_t console_attributes(unsigned foreground, unsigned background) {
    unsigned attributes = swap_red_blue[foreground % 8] + (foreground > 7 ? 8 : 0);
    attributes += 16 * swap_red_blue[background % 8] + (background > 7 ? 128 : 0);
    return static_cast<std::uint16_t>(attributes);
}

console_terminal::console_terminal(std::unique_ptr<console> layer, output::output_stream& out)
    : layer_(std::move(layer)), out_(out) {
    if (const auto attributes = layer_->text_attributes()) {
        default_foreground_ = colour_from_console(*attributes & 0xFu);
        default_background_ = colour_from_console((*attributes >> 4) & 0xFu);
    }
    foreground_ = default_foreground_;
    background_ = default_background_;
}

void console_terminal::set_foreground(unsigned colour) {
    foreground_ = colour;
    apply();
}

void console_terminal::reset() {
    foreground_ = default_foreground_;
    background_ = default_background_;
    apply();
}

void console_terminal::apply() {
    // What was written before the change must take the old colour. A failed
    // flush is not this operation's error: the report's own flush, right after
    // the word, meets it again and reports it.
    try {
        out_.flush();
    } catch (const output::io_error&) {
    }
    layer_->set_text_attributes(console_attributes(foreground_, background_));
}

}  // namespace runner::terminal
