/*
 * Turns environment variables into the settings of a whole run and throws suite_setting_error for
 * a value that cannot work. The update mode comes first, checked against CI and then against the
 * need for a terminal; the folder for the actual outputs follows. That folder is compared with the
 * project root and the golden folder before anything is created, and only then made and tried with
 * a temporary file.
 */
#include "golden/suite_settings.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "golden/project_root.hpp"
#include "runner/text.hpp"
#include "temporary_file.hpp"

namespace golden {

namespace {

// An empty variable counts as unset, so an empty first choice lets read_suite_settings go on to
// the second.
const char* non_empty(const char* value) {
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The folder with its links resolved as far as it exists, without a final
// separator; as it is written when it cannot be resolved.
fs::path resolved(const fs::path& dir) {
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(dir, error), error);
    if (error) path = fs::absolute(dir, error).lexically_normal();
    // "out/" ends in an empty file name and becomes its parent, "out". A bare root such as "/" has
    // no relative part and stays as it is.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

// The plain comparison settles folders that do not exist yet, for which equivalent gives false;
// equivalent finds one folder under two different spellings.
bool same_folder(const fs::path& one, const fs::path& other) {
    std::error_code error;
    return one == other || fs::equivalent(one, other, error);
}

// True when the actual outputs in `dir` would become golden files: it is the
// project root, or the golden folder or a folder inside it.
bool among_goldens(const fs::path& dir) {
    const fs::path at = resolved(dir);
    if (same_folder(at, resolved(project_root()))) return true;
    const fs::path goldens = resolved(golden_dir());
    // Climbs from the folder towards the root: with goldens in /p/golden, /p/golden/a/b is tried,
    // then /p/golden/a, then /p/golden, which matches.
    for (fs::path folder = at; folder.has_relative_path(); folder = folder.parent_path()) {
        if (same_folder(folder, goldens)) return true;
    }
    return false;
}

// Makes `dir` when missing and proves that a file can be made in it.
void check_writable(const fs::path& dir, const char* variable) {
    const auto refuse = [&](const std::string& reason) {
        // Throws, so nothing after a call of refuse runs.
        throw suite_setting_error("cannot write the actual outputs to " + std::string(variable) +
                                  " " + runner::utf8_lossy(path_text(dir)) + ": " + reason);
    };
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) refuse(error.message());
    if (!fs::is_directory(dir, error)) refuse("not a directory");
    try {
        // Creating a file is the test, since a folder can exist and still take no new files, as on
        // a read-only file system.
        const fs::path probe = create_temporary_file(dir, "actual");
        fs::remove(probe, error);
    } catch (const std::system_error& failure) {
        refuse(failure.code().message());
    }
}

}  // namespace

bool ci_is_set(const char* value) {
    if (value == nullptr) return false;
    const std::string_view text = value;
    // The comparison is exact: "False" and "no" count as set.
    return !text.empty() && text != "0" && text != "false";
}

suite_settings read_suite_settings(std::string program) {
    suite_settings settings;
    settings.program = std::move(program);
    const char* update = std::getenv(update_variable);
    settings.mode = parse_update_mode(update);
    settings.ci = ci_is_set(std::getenv("CI"));
    if (settings.mode != update_mode::off && settings.ci && !update_allowed_in_ci(update)) {
        throw suite_setting_error(std::string(update_variable) + "=" + update +
                                  " writes golden files and is refused where CI is set; "
                                  "GOLDEN_ROOK_UPDATE=always writes there too");
    }
    if (settings.mode == update_mode::review && !person_terminal().valid()) {
        throw suite_setting_error(std::string(update_variable) +
                                  "=review asks about each change and needs a terminal (the "
                                  "controlling terminal, or standard error's); "
                                  "GOLDEN_ROOK_UPDATE=1 writes every change");
    }
    const char* variable = actual_dir_variable;
    const char* dir = non_empty(std::getenv(actual_dir_variable));
    if (dir == nullptr) {
        // Changes together with `dir`, so that the messages below name the variable the folder
        // came from.
        variable = undeclared_outputs_variable;
        dir = non_empty(std::getenv(undeclared_outputs_variable));
    }
    if (dir != nullptr) {
        // Must come before check_writable, which would already create the folder.
        if (among_goldens(dir)) {
            throw suite_setting_error(std::string(variable) +
                                      " must name a folder of its own (such as out), not the "
                                      "project root or a folder in the golden folder, where the "
                                      "actual outputs would become golden files; got '" +
                                      runner::utf8_lossy(dir) + "'");
        }
        settings.actual_dir = fs::path(dir);
        check_writable(*settings.actual_dir, variable);
    }
    return settings;
}

}  // namespace golden
