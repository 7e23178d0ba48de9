/*
 * Keeps the actual output of a failed check on disk, with the failure text in a second file beside
 * it. The relative path is first checked to stay below the folder, then its parent folders are
 * made, then both files are written in one call. A refused path, a folder that cannot be made or a
 * std::system_error from the writing comes back as a message; no value means success.
 */
#include "actual_outputs.hpp"

#include <system_error>

#include "golden/platform.hpp"
#include "golden/step_failure.hpp"
#include "golden/update_mode.hpp"
#include "runner/text.hpp"

namespace golden {

namespace {

// True for a path made of plain names only, which stays below any folder it is
// put under.
bool plain_names(const std::filesystem::path& relative) {
    // Joined with operator/, an absolute path would replace the folder instead of going below it.
    if (relative.empty() || relative.has_root_name() || relative.has_root_directory()) {
        return false;
    }
    for (const std::filesystem::path& name : relative) {
        if (name.empty() || name == "." || name == "..") return false;
    }
    return true;
}

std::string shown(const std::filesystem::path& path) {
    return runner::utf8_lossy(path_text(path));
}

}  // namespace

std::optional<std::string> leave_actual_output(const std::filesystem::path& dir,
                                               const std::filesystem::path& relative,
                                               std::string_view content, std::string_view failure) {
    const std::filesystem::path target = dir / relative;
    const std::string refused = "cannot leave the actual output at " + shown(target) + ": ";
    if (!plain_names(relative)) {
        return refused + "the path leads out of the actual-output folder " + shown(dir);
    }
    if (const platform_error failed = make_folders_below(dir, relative.parent_path())) {
        if (failed.code == std::errc::too_many_symbolic_link_levels) {
            return refused + shown(failed.path) +
                   " is a symbolic link, which the actual outputs do not follow";
        }
        return refused + describe(failed.code, &failed.path);
    }
    try {
        std::filesystem::path text_file = target;
        // += adds to the file name itself: "a.out" gets "a.out.failure.txt" beside it, while /=
        // would make a path below it.
        text_file += ".failure.txt";
        write_all_atomically({{target, content}, {text_file, failure}});
    } catch (const std::system_error& error) {
        return refused + error.what();
    }
    return std::nullopt;
}

}  // namespace golden
