#include "direct_command.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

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

bool literal_pipeline(std::string_view text) {
    static constexpr std::string_view reserved[] = {
        "case",     "coproc", "do", "done",   "elif", "else", "esac",  "fi",   "for",
        "function", "if",     "in", "select", "then", "time", "until", "while"};
    constexpr auto none = std::string_view::npos;
    std::vector<std::vector<std::string_view>> commands(1);
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ' ') {
            ++at;
        } else if (text[at] == '|') {
            if (commands.back().empty()) return false;  // no command before it, or ||
            commands.emplace_back();
            ++at;
        } else {
            // A word: plain characters and quoted text, up to a blank or a '|'.
            const std::size_t start = at;
            while (at < text.size() && text[at] != ' ' && text[at] != '|') {
                if (text[at] == '\'') {
                    const std::size_t close = text.find('\'', at + 1);
                    if (close == none || text.substr(at, close - at).find('\n') != none) {
                        return false;
                    }
                    at = close + 1;
                } else if (plain_char(text[at])) {
                    ++at;
                } else {
                    return false;
                }
            }
            commands.back().push_back(text.substr(start, at - start));
        }
    }
    if (commands.size() < 2 || commands.back().empty()) return false;
    return std::none_of(commands.begin(), commands.end(), [](const auto& command) {
        return std::find(std::begin(reserved), std::end(reserved), command.front()) !=
               std::end(reserved);
    });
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
