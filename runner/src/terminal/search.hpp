// Where terminal descriptions are looked for.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "settings/environment.hpp"

namespace runner::terminal {

// The directories to search, in order: TERMINFO when set; then the items of
// TERMINFO_DIRS (an empty item stands for /usr/share/terminfo) when that is
// set, else ~/.terminfo (when HOME is known) and the system directories. `env`
// gives values as they stand: a directory's name need not be UTF-8.
std::vector<std::filesystem::path> search_directories(const settings::env_lookup& env);

// The first entry file for terminal `name`: in each existing directory, under
// the subdirectory named by the name's first character, else under the one
// named by that character's code point in lower-case hexadecimal. Names that
// could leave the directory (empty, ".", "..", or with a path separator: "/",
// and on Windows also "\\") find nothing.
std::optional<std::filesystem::path> find_entry(std::string_view name,
                                                std::span<const std::filesystem::path> dirs);

}  // namespace runner::terminal
