/*
 * Supplies the path rules for systems where a file name is plain bytes: text goes into the path
 * unconverted, "/" alone separates, and HOME is the one home variable.
 */
#include "terminal/search_paths.hpp"

#include <array>
#include <string>

namespace runner::terminal {

std::filesystem::path path_from(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

bool has_separator(std::string_view name) {
    return name.find('/') != std::string_view::npos;
}

std::span<const std::string_view> home_variables() {
    static constexpr std::array<std::string_view, 1> names{"HOME"};
    return names;
}

}  // namespace runner::terminal
