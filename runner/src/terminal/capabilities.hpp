// Where the capabilities that the terminal uses sit in a compiled entry.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace runner::terminal {

// A compiled entry stores its standard capabilities by position in the fixed
// order of the terminfo capability list, without names. Only the ones that the
// terminal looks up are named here.
struct capability_position {
    std::string_view name;
    std::size_t index;
};

inline constexpr std::array number_capabilities{
    capability_position{"colors", 13},
};

inline constexpr std::array string_capabilities{
    capability_position{"bold", 27},   capability_position{"sgr0", 39},
    capability_position{"sgr", 131},   capability_position{"op", 297},
    capability_position{"setaf", 359}, capability_position{"setab", 360},
};

}  // namespace runner::terminal
