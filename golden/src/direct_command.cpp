#include "direct_command.hpp"

#include <algorithm>

namespace golden {

namespace {

bool plain_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._+-:@%,=").find(c) != std::string_view::npos;
}

// The value of `name` that a child started with `changes` on top of what the
// suite inherited sees.
std::optional<std::string> value_of(const std::string& name, const environment_changes& changes,
                                    const inherited_lookup& inherited) {
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        if (change->first == name) return change->second;
    }
    return inherited(name);
}

}  // namespace

bool plain_tool_words(std::string_view text) {
    if (text != "rook" && !text.starts_with("rook ")) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || plain_char(c); });
}

std::optional<direct_command> direct_tool_command(std::string_view text) {
    if (!plain_tool_words(text)) return std::nullopt;
    direct_command command;
    for (std::size_t at = std::string_view("rook").size(); at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) command.args.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return command;
}

std::optional<shell_changes> shell_environment(const std::string& directory,
                                               const environment_changes& changes,
                                               const inherited_lookup& inherited) {
    for (const char* name : {"BASH_ENV", "BASHOPTS", "SHELLOPTS", "BASH_FUNC_exec%%"}) {
        if (value_of(name, changes, inherited)) return std::nullopt;
    }
    // An inherited PWD names the suite's directory, never the home, and bash
    // replaces it; one the transcript sets bash might keep.
    for (const auto& change : changes) {
        if (change.first == "PWD") return std::nullopt;
    }
    // bash counts itself one level above a level it can read (0 otherwise,
    // never below 0), and warns from 1000 on.
    long level = 0;
    if (const std::optional<std::string> inherited_level = value_of("SHLVL", changes, inherited)) {
        const std::string& text = *inherited_level;
        const std::size_t digits = text.starts_with('-') ? 1 : 0;
        const bool number = text.size() > digits && text.size() - digits <= 6 &&
                            text.find_first_not_of("0123456789", digits) == std::string::npos;
        if (number) level = std::stol(text);
    }
    long shell_level = level + 1 < 0 ? 0 : level + 1;
    if (shell_level >= 1000) return std::nullopt;
    // The command before (`exec 2>&1`) leaves `_` unexported, and the tool
    // takes bash's place, one level below it.
    return shell_changes{{"PWD", directory},
                         {"SHLVL", std::to_string(shell_level > 0 ? shell_level - 1 : 0)},
                         {"_", std::nullopt}};
}

}  // namespace golden
