// A terminal description: the capabilities of one terminal type, by name.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace runner::terminal {

struct description {
    // The entry's names, separated by '|' (the last one is the long name).
    std::string names;
    // Present capabilities only: absent and cancelled ones are left out.
    std::map<std::string, std::int32_t, std::less<>> numbers;
    std::map<std::string, std::string, std::less<>> strings;

    std::optional<std::int32_t> number(std::string_view name) const;
    // Null when the description lacks the capability.
    const std::string* string(std::string_view name) const;
};

// The description used for the mintty console of MSYS and Cygwin when no entry
// for TERM can be read there.
description cygwin_description();

}  // namespace runner::terminal
