// What the terminfo search takes from the system it runs on: how text becomes
// a path, what separates a name's parts, and which variables name the home.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace runner::terminal {

// A path from a variable's value or a terminal name: UTF-8 text on Windows,
// the bytes as they stand elsewhere.
std::filesystem::path path_from(std::string_view text);

// Whether a terminal name holds a character that would reach into another
// directory.
bool has_separator(std::string_view name);

// The variables that name the user's home directory, in the order tried.
std::span<const std::string_view> home_variables();

}  // namespace runner::terminal
