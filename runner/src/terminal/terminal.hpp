// A terminal on standard output that can colour single words.
#pragma once

#include <memory>

namespace runner::terminal {

// ANSI colour numbers; 8 to 15 are the bright forms.
enum colour : unsigned {
    black = 0,
    red = 1,
    green = 2,
    yellow = 3,
    blue = 4,
    magenta = 5,
    cyan = 6,
    white = 7,
};

class terminal {
  public:
    virtual ~terminal() = default;
    // Both throw output::io_error when the terminal cannot carry them out.
    virtual void set_foreground(unsigned colour) = 0;
    virtual void reset() = 0;
};

}  // namespace runner::terminal
