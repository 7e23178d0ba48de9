#include "terminal/search_paths.hpp"

#include <array>
#include <string>

namespace runner::terminal {

std::filesystem::path path_from(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool has_separator(std::string_view name) {
    return name.find_first_of("/\\") != std::string_view::npos;
}

// HOME first, as everywhere: the suite and many shells set it.
std::span<const std::string_view> home_variables() {
    static constexpr std::array<std::string_view, 2> names{"HOME", "USERPROFILE"};
    return names;
}

}  // namespace runner::terminal
