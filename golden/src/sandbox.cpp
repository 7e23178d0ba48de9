// The sandbox home: creation, layout and removal.
#include "golden/sandbox.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "common/json_string.hpp"
#include "common/random_names.hpp"
#include "golden/live_registry.hpp"
#include "golden/platform.hpp"
#include "golden/program_command.hpp"
#include "golden/step_failure.hpp"
#include "runner/notices.hpp"
#include "runner/text.hpp"

namespace golden {

namespace {

// The scenario_homes object of the calling thread, innermost first.
thread_local scenario_homes* current_homes = nullptr;

// Closes the home at `path`, made at `where`: the failure of a home that keeps
// a mount.
std::optional<home_failure> close_home(const fs::path& path,
                                       runner::source_position where) noexcept {
    // A failed removal is tried once more by the registry before the process
    // ends, and named if that fails too.
    const removal_error left = live_registry::instance().remove_home(path);
    if (!left.at_mount_point()) return std::nullopt;
    try {
        return home_failure{"cannot remove the sandbox home " +
                                runner::utf8_lossy(path_text(path)) + ": " + left.text(),
                            where};
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // the home is still named when the process ends
    }
}

}  // namespace

sandbox& sandbox::operator=(sandbox&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
        where_ = other.where_;
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

void sandbox::remove() noexcept {
    if (!owned_ && !path_.empty()) close_home(path_, where_);
    path_.clear();
    owned_ = false;
}

scenario_homes::scenario_homes() noexcept : outer_(current_homes) {
    current_homes = this;
}

scenario_homes::~scenario_homes() {
    close();
    current_homes = outer_;
}

std::optional<home_failure> scenario_homes::close() noexcept {
    std::optional<home_failure> first;
    for (const auto& [path, where] : open_) {
        std::optional<home_failure> failed = close_home(path, where);
        if (failed && !first) first = std::move(failed);
    }
    open_.clear();
    return first;
}

std::string settings_text(std::string_view tool_path) {
    std::string text = R"({"env":{"ROOK":)";
    common::append_json_string(text, tool_path);
    text += R"(,"LIVE":)";
    common::append_json_string(text, std::string(tool_path) + " live");
    return text + R"(},"hooks":{}})";
}

namespace {

// Lays out a new, empty home: each folder made once, below one made before it.
void lay_out(const fs::path& path) {
    const fs::path hollowtree = path / ".claude" / "hollowtree";
    fs::create_directory(path / ".claude");
    fs::create_directory(hollowtree);
    for (const char* dir : {"rookery", "status", "pulses", "logs_latest"}) {
        fs::create_directory(hollowtree / dir);
    }
    const fs::path settings = path / ".claude" / "settings.json";
    const std::string text = settings_text(slash_path(rook_binary()));
    if (const platform_error failed = write_whole_file(settings, text)) {
        throw fs::filesystem_error("cannot write", failed.path, failed.code);
    }
}

}  // namespace

sandbox sandbox::create_in(const fs::path& parent, runner::source_position where) {
    const auto make = [&] {
        common::random_names names;
        constexpr int attempts = 100;
        fs::path path;
        for (int attempt = 0;; ++attempt) {
            path = parent / (".tmp" + names.next(6));
            const platform_error failed = make_private_directory(path);
            if (!failed) break;
            if (failed.code != std::errc::file_exists || attempt + 1 == attempts) {
                throw fs::filesystem_error("cannot create the sandbox home", path, failed.code);
            }
        }
        return path;
    };
    // Made and recorded as one step, so that no home escapes the registry; laid
    // out once it is known (and, in a scenario, its scenario's), so that a half
    // laid-out home is closed like any other, and, when its removal fails (for
    // want of a descriptor), removed again at the end.
    scenario_homes* const owner = current_homes;
    if (owner != nullptr) owner->open_.reserve(owner->open_.size() + 1);
    sandbox home(live_registry::instance().create_home(make, remove_tree), where);
    if (owner != nullptr) {
        owner->open_.emplace_back(home.path(), where);
        home.owned_ = true;
    }
    lay_out(home.path());
    return home;
}

namespace {

std::string kind_text(fs::file_type type) {
    switch (type) {
        case fs::file_type::regular:
            return "a regular file";
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::symlink:
            return "a symbolic link";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::block:
            return "a block device";
        default:
            return "an entry of an unknown kind";
    }
}

// Copies the entry `from` to `to`; `entry` is where it lies in the tree.
void copy_entry(const fs::path& from, const fs::path& to, const fs::path& entry) {
    const auto refuse = [&](std::string reason) {
        throw home_copy_error{entry, std::move(reason)};
    };
    std::error_code error;
    const fs::file_status source = fs::symlink_status(from, error);
    if (error) refuse(describe(error));
    const fs::file_type type = source.type();
    if (type != fs::file_type::regular && type != fs::file_type::directory &&
        type != fs::file_type::symlink) {
        refuse(kind_text(type) + " is not a regular file, folder or symbolic link");
    }
    // What stands at `to` is the layout's: its folders and files.
    const fs::file_type there = fs::symlink_status(to, error).type();
    const bool exists = there != fs::file_type::not_found;
    if (exists && error) refuse(describe(error));
    if (exists && (there != type || type == fs::file_type::symlink)) {
        refuse(kind_text(type) + " cannot replace " +
               (there == fs::file_type::directory ? "a folder" : "a file") +
               " of the home's layout");
    }
    error.clear();
    if (type == fs::file_type::regular) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    } else if (type == fs::file_type::symlink) {
        fs::copy_symlink(from, to, error);
    } else {
        if (!exists) fs::create_directory(to, error);
        if (error) refuse(describe(error));
        std::vector<fs::path> names;
        for (fs::directory_iterator it(from, error), end; !error && it != end;
             it.increment(error)) {
            names.push_back(it->path().filename());
        }
        if (error) refuse(describe(error));
        std::sort(names.begin(), names.end());
        for (const fs::path& name : names) copy_entry(from / name, to / name, entry / name);
        // A new folder gets its mode once it is filled, so that one without
        // write permission still takes its entries.
        if (!exists) fs::permissions(to, source.permissions(), error);
    }
    if (error) refuse(describe(error));
}

}  // namespace

void copy_into_home(const fs::path& from, const fs::path& home) {
    copy_entry(from, home, {});
}

sandbox sandbox_home(runner::source_position where) {
    std::string description;
    try {
        fs::path parent;
        if (const platform_error failed = temporary_directory(parent)) {
            throw fs::filesystem_error("cannot make the path absolute", failed.path, failed.code);
        }
        return sandbox::create_in(parent, where);
    } catch (const fs::filesystem_error& error) {
        description = describe(error.code(), error.path1().empty() ? nullptr : &error.path1());
    } catch (const std::system_error& error) {
        description = describe(error);
    }
    // No home is the suite's own failure, not the tool's: the system running the
    // suite is told so besides the scenario's failure.
    runner::report_infrastructure_failure("sandbox home", description);
    generic_step_failed(description, where);
}

}  // namespace golden
