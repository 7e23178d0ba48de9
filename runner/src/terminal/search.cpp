/*
 * Finds a terminal's entry file in two steps: the environment gives an ordered list of
 * directories, then the first match in that order wins. The list is built without touching the
 * disk, so it may name directories that do not exist; the lookup skips those. The entry's contents
 * are not read here.
 */
#include "terminal/search.hpp"

#include <cstdint>
#include <string>

#include "common/utf8.hpp"
#include "terminal/search_paths.hpp"

namespace runner::terminal {

namespace {

constexpr std::string_view default_dir = "/usr/share/terminfo";

// The first character of `name` as UTF-8 text and its code point; a byte that
// does not start a well-formed sequence counts as a character of its own.
std::pair<std::string_view, std::uint32_t> first_character(std::string_view name) {
    const common::utf8_sequence first = common::decode_utf8(name, 0);
    // Needs a non-empty name, which find_entry checks first. The cast keeps a byte such as 0xE9 at
    // 233 instead of a negative char value.
    if (!first.code_point) return {name.substr(0, 1), static_cast<unsigned char>(name[0])};
    return {name.substr(0, first.length), *first.code_point};
}

std::string lower_hex(std::uint32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Runs at least once, so 0 gives "0"; 120 gives "8", then "78".
    do {
        out.insert(out.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return out;
}

bool is_safe_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && !has_separator(name);
}

}  // namespace

std::vector<std::filesystem::path> search_directories(const settings::env_lookup& env) {
    std::vector<std::filesystem::path> dirs;
    if (const auto terminfo = env("TERMINFO")) dirs.push_back(path_from(*terminfo));
    if (const auto list = env("TERMINFO_DIRS")) {
        std::string_view rest = *list;
        while (true) {
            const std::size_t colon = rest.find(':');
            const std::string_view item = rest.substr(0, colon);
            // "a::b" gives a, the default directory and b; an empty value gives just the default.
            dirs.push_back(path_from(item.empty() ? default_dir : item));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
        return dirs;
    }
    std::optional<std::string> home;
    for (const std::string_view name : home_variables()) {
        home = env(std::string(name));
        // A variable that is set but empty still ends the search, and then no home directory is
        // added.
        if (home) break;
    }
    if (home && !home->empty()) dirs.push_back(path_from(*home) / ".terminfo");
    for (const std::string_view dir :
         {std::string_view("/etc/terminfo"), std::string_view("/lib/terminfo"), default_dir,
          std::string_view("/boot/system/data/terminfo")}) {
        dirs.push_back(path_from(dir));
    }
    return dirs;
}

std::optional<std::filesystem::path> find_entry(std::string_view name,
                                                std::span<const std::filesystem::path> dirs) {
    if (!is_safe_name(name)) return std::nullopt;
    const auto [first, code] = first_character(name);
    const std::filesystem::path file = path_from(name);
    for (const std::filesystem::path& dir : dirs) {
        std::error_code error;
        if (!std::filesystem::is_directory(dir, error)) continue;
        // For "xterm" these are x/xterm and 78/xterm; both are tried before the next directory.
        for (const std::filesystem::path& candidate :
             {dir / path_from(first) / file, dir / lower_hex(code) / file}) {
            const auto status = std::filesystem::status(candidate, error);
            // A directory at the first candidate does not hide a file at the second.
            if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

}  // namespace runner::terminal
