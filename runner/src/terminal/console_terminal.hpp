// The terminal of a console with text attributes: colours change the console's
// attributes and never put bytes into the output stream.
#pragma once

#include <cstdint>
#include <memory>

#include "output/stream.hpp"
#include "terminal/console.hpp"
#include "terminal/terminal.hpp"

namespace runner::terminal {

// The colour number of a console colour (bits blue 1, green 2, red 4, intensity 8).
unsigned colour_from_console(unsigned bits);

// The console attributes for a foreground and a background colour number.
std::uint16_t console_attributes(unsigned foreground, unsigned background);

class console_terminal final : public terminal {
  public:
    // Reads the console's colours once; they are the defaults that reset restores
    // (white on black when standard output is no console). `out` must outlive
    // the terminal.
    console_terminal(std::unique_ptr<console> layer, output::output_stream& out);

    // Neither ever fails: the console call's result is ignored.
    void set_foreground(unsigned colour) override;
    void reset() override;

    unsigned default_foreground() const { return default_foreground_; }
    unsigned default_background() const { return default_background_; }

  private:
    void apply();

    std::unique_ptr<console> layer_;
    output::output_stream& out_;
    unsigned default_foreground_ = 7;
    unsigned default_background_ = 0;
    unsigned foreground_;
    unsigned background_;
};

}  // namespace runner::terminal
