// The sandbox home: a fresh home directory of its own for each scenario.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "golden/removal_error.hpp"
#include "runner/check.hpp"

namespace golden {

namespace fs = std::filesystem;

// A laid-out home directory of its own for one scenario, known to the live
// registry while it exists. Closing it stops what the tools that ran in it left
// running, then removes the directory with everything in it (remove_tree, platform.hpp). A
// removal that failed for want of resources never fails the scenario: it is
// tried once more before the process ends, and a home still left is named on
// standard error then. A home that keeps a mount (which the removal does not
// enter) fails the scenario, naming the mount, at the position the home was
// made at. A home made while a scenario runs on the thread (scenario_homes) is
// the scenario's: the scenario closes it once its body has returned or failed,
// whatever the body did with the object. One made outside a scenario is closed
// when the object goes; a mount left in it is named at the end of the process
// like any home left.
class sandbox {
  public:
    sandbox(sandbox&& other) noexcept
        : path_(std::exchange(other.path_, {})),
          where_(other.where_),
          owned_(std::exchange(other.owned_, false)) {}
    sandbox& operator=(sandbox&& other) noexcept;
    sandbox(const sandbox&) = delete;
    sandbox& operator=(const sandbox&) = delete;
    ~sandbox() { remove(); }

    const fs::path& path() const { return path_; }

    // Creates a new directory ".tmp" + six random letters or digits inside
    // `parent` (never taking over an existing entry) and lays it out. Throws
    // std::filesystem::filesystem_error (a half laid-out directory is removed),
    // and std::system_error once the process is ending. A failure at its
    // release points at `where`.
    static sandbox create_in(const fs::path& parent,
                             runner::source_position where = runner::source_position::current());

  private:
    sandbox(fs::path path, runner::source_position where) : path_(std::move(path)), where_(where) {}
    // Closes the home (once) unless a scenario owns it.
    void remove() noexcept;
    fs::path path_;
    runner::source_position where_;
    bool owned_ = false;  // by the scenario running on the thread that made it
};

// Why closing a home failed the scenario: the text, and where the home was made.
struct home_failure {
    std::string text;
    runner::source_position where;
};

// The homes that a scenario makes on the thread it runs on, while the object
// lives; the scenario closes them. The innermost object of the thread owns them.
class scenario_homes {
  public:
    scenario_homes() noexcept;
    // Closes those still open; a failure is then named at the end of the process
    // like any home left.
    ~scenario_homes();
    scenario_homes(const scenario_homes&) = delete;
    scenario_homes& operator=(const scenario_homes&) = delete;

    // Closes every home it owns, in the order they were made; the first
    // failure, none when every home went or failed only for want of resources.
    std::optional<home_failure> close() noexcept;

  private:
    friend class sandbox;
    std::vector<std::pair<fs::path, runner::source_position>> open_;
    scenario_homes* outer_;
};

// The whole content of .claude/settings.json for a tool path (already in slash
// form): ROOK and LIVE name it, written as JSON strings.
std::string settings_text(std::string_view tool_path);

// An entry of a prepared tree that copy_into_home could not copy: where it lies
// in the tree ("" for the tree itself) and why, as a text.
struct home_copy_error {
    fs::path entry;
    std::string reason;
};

// Copies the tree `from` into the laid-out home `home`, on top of its layout:
// folders (merged into the layout's own, a new one with its mode), regular files
// with their modes (replacing the layout's own), and symbolic links as links,
// never followed. Anything else ("a FIFO is not a regular file, folder or
// symbolic link", also a socket or a device) and an entry that would replace a
// layout's entry of another kind ("a symbolic link cannot replace a folder of
// the home's layout") are refused, as is an entry that the system fails to copy
// (its error described). Throws home_copy_error for the first refused entry.
void copy_into_home(const fs::path& from, const fs::path& home);

// The scenario's sandbox home, in the system's temporary directory made
// absolute. A failure ends the scenario with the generic step failure.
sandbox sandbox_home(runner::source_position where = runner::source_position::current());

}  // namespace golden
