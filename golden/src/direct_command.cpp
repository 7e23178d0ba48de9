#include "direct_command.hpp"

#include <algorithm>

namespace golden {

namespace {

bool plain_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._+-:@%,=").find(c) != std::string_view::npos;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// One word as bash reads it, quotes removed, and whether any part was quoted.
struct word {
    std::string text;
    bool quoted = false;
};

// The words and the one `|` of `text`: none when it holds anything else.
struct split_line {
    std::vector<word> before;
    std::vector<word> after;
    bool piped = false;
};

std::optional<split_line> split(std::string_view text) {
    split_line line;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && blank(text[at])) ++at;
        if (at == text.size()) break;
        if (text[at] == '|') {
            // One pipe between two commands; `||` and `|&` are something else.
            if (line.piped || line.before.empty()) return std::nullopt;
            if (at + 1 < text.size() && (text[at + 1] == '|' || text[at + 1] == '&')) {
                return std::nullopt;
            }
            line.piped = true;
            ++at;
            continue;
        }
        word next;
        while (at < text.size() && !blank(text[at]) && text[at] != '|') {
            if (plain_char(text[at])) {
                next.text += text[at++];
            } else if (text[at] == '\'') {
                const std::size_t end = text.find('\'', at + 1);
                if (end == std::string_view::npos) return std::nullopt;
                const std::string_view part = text.substr(at + 1, end - at - 1);
                if (part.find('\n') != std::string_view::npos) return std::nullopt;
                next.text += part;
                next.quoted = true;
                at = end + 1;
            } else {
                return std::nullopt;
            }
        }
        (line.piped ? line.after : line.before).push_back(std::move(next));
    }
    if (line.piped && line.after.empty()) return std::nullopt;
    return line;
}

bool names_tool(const std::vector<word>& words) {
    return !words.empty() && !words.front().quoted && words.front().text == "rook";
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
    const std::optional<split_line> line = split(text);
    if (!line) return std::nullopt;
    direct_command command;
    const std::vector<word>& tool = line->piped ? line->after : line->before;
    if (!names_tool(tool)) return std::nullopt;
    for (std::size_t i = 1; i < tool.size(); ++i) command.args.push_back(tool[i].text);
    if (line->piped) {
        const std::vector<word>& echo = line->before;
        if (echo.front().quoted || echo.front().text != "echo") return std::nullopt;
        for (std::size_t i = 1; i < echo.size(); ++i) {
            if (i == 1 && echo[i].text.starts_with('-')) return std::nullopt;
            if (echo[i].text.find('\\') != std::string::npos) return std::nullopt;
            command.input += (i == 1 ? "" : " ") + echo[i].text;
        }
        command.input += '\n';
    }
    command.replaces_shell = !line->piped && plain_tool_words(text);
    return command;
}

std::optional<shell_changes> shell_environment(const direct_command& command,
                                               const std::string& program,
                                               const std::string& directory,
                                               const environment_changes& changes,
                                               const inherited_lookup& inherited) {
    for (const char* name : {"BASH_ENV", "BASHOPTS", "SHELLOPTS", "BASH_FUNC_exec%%",
                             "BASH_FUNC_command%%", "BASH_FUNC_echo%%"}) {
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
    shell_changes result{{"PWD", directory}};
    if (command.replaces_shell) {
        // The command before (`exec 2>&1`) leaves `_` unexported.
        result.emplace_back("SHLVL", std::to_string(shell_level > 0 ? shell_level - 1 : 0));
        result.emplace_back("_", std::nullopt);
    } else {
        result.emplace_back("SHLVL", std::to_string(shell_level));
        result.emplace_back("_", program);
    }
    return result;
}

}  // namespace golden
