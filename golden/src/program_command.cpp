// The tool's paths and the commands a scenario runs.
#include "golden/program_command.hpp"

#include <algorithm>
#include <cstdlib>

#include "golden/platform.hpp"
#include "golden/project_root.hpp"
#include "runner/text.hpp"

namespace golden {

fs::path rook_binary() {
    fs::path path = project_root() / "target" / "debug" / "rook";
    path.replace_extension("exe");
    return path;
}

// Forward slashes keep a shell from taking the backslashes as escapes: C:\a\rook.exe becomes
// C:/a/rook.exe.
std::string slash_path(const fs::path& path) {
    std::string text = runner::utf8_lossy(path_text(path));
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// A value that is null or not UTF-8 falls back to the default tool.
std::string tool_path(const char* rook_binary_value) {
    if (rook_binary_value != nullptr && runner::is_utf8(rook_binary_value)) {
        return rook_binary_value;
    }
    return path_text(rook_binary());
}

// Plain words stay readable as they are; others go in single quotes, where a shell expands
// nothing. A quote inside closes the quoting, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'. Empty text becomes '' so that it still counts as a word.
std::string shell_word(std::string_view text) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._+-:@%,=").find(c) != std::string_view::npos;
    };
    if (!text.empty() && std::all_of(text.begin(), text.end(), plain)) return std::string(text);
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string command_line(const program_command& command) {
    std::string text = shell_word(runner::utf8_lossy(command.program()));
    for (const std::string& arg : command.args()) text += " " + shell_word(runner::utf8_lossy(arg));
    return text;
}

namespace {

void set_sandbox_environment(program_command& command, const fs::path& home,
                             const std::string& slashed_tool) {
    command.in_home(home);
    command.env("HOME", path_text(home));
    command.env("ROOK", slashed_tool);
    command.env("LIVE", slashed_tool + " live");
}

}  // namespace

// ROOK is taken from the command's own program, so scripts it starts use the same tool.
program_command rook_command(const fs::path& home) {
    program_command command(tool_path(std::getenv("ROOK_BINARY")));
    set_sandbox_environment(command, home, slash_path(command.program()));
    return command;
}

// Only the tool is quoted; before and after are shell text as given. With "echo hi | " and " list"
// bash runs echo hi | C:/p/rook.exe list.
program_command shell_pipeline(const fs::path& home, std::string_view before,
                               std::string_view after) {
    // Shell lines always name the default tool, whatever ROOK_BINARY says.
    const std::string tool = slash_path(rook_binary());
    program_command command("bash");
    command.arg("-c").arg(std::string(before) + shell_word(tool) + std::string(after));
    set_sandbox_environment(command, home, tool);
    return command;
}

}  // namespace golden
