/*
 * Asks git which of the created files are untracked and not ignored, and gives an empty list when
 * git cannot answer.
 */
#include "git_reminder.hpp"

#include <exception>

#include "golden/platform.hpp"
#include "golden/program_command.hpp"
#include "golden/project_root.hpp"

namespace golden {

std::vector<std::string> files_git_does_not_know(const std::vector<std::string>& created) {
    // Without a path after "--", git would list the untracked files of the whole project.
    if (created.empty()) return {};
    program_command command("git");
    command.arg("-C").arg(path_text(project_root()));
    // With -z the names come unquoted and end in a zero byte, so a name with a line feed or
    // non-ASCII letters is read back as it is.
    command.arg("ls-files").arg("-z").arg("--others").arg("--exclude-standard").arg("--");
    for (const std::string& file : created) command.arg(file);
    std::vector<std::string> unknown;
    try {
        const program_result result = command.run();
        if (result.exit_code() != 0) return {};
        std::string name;
        for (const auto byte : result.out) {
            if (byte == 0) {
                unknown.push_back(std::move(name));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // name is gathered.
                name.clear();
            } else {
                name += static_cast<char>(byte);
            }
        }
    } catch (const std::exception&) {
        return {};  // no git to ask: nothing to remind of
    }
    return unknown;
}

}  // namespace golden
