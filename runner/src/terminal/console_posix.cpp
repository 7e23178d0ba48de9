#include <unistd.h>

#include "terminal/console.hpp"
#include "terminal/setup.hpp"

namespace runner::terminal {

// No console with text attributes here: terminals are described by terminfo.
std::unique_ptr<console> platform_console() {
    return nullptr;
}

bool stdout_is_terminal() {
    return isatty(STDOUT_FILENO) == 1;
}

}  // namespace runner::terminal
