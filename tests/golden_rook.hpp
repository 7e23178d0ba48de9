// The golden suite's fixture: what every scenario stands on. Exposed here for the
// fixture's own unit tests; the suite program needs only golden_registry().
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "runner/check.hpp"
#include "runner/test.hpp"

namespace golden {

namespace fs = std::filesystem;
using runner::source_position;

// ---- Tool command ------------------------------------------------------------

// The project root recorded when the suite was built.
fs::path project_root();
// target/debug/rook.exe under the project root; never consults ROOK_BINARY.
fs::path rook_binary();
// The path's text with every backslash turned into a slash; bytes that are not
// valid UTF-8 become U+FFFD first.
std::string slash_path(const fs::path& path);
// The tool executable for plain tool commands: the value of ROOK_BINARY as it
// stands when it is set (`rook_binary_value` non-null) and valid UTF-8, else the
// default tool path.
std::string tool_path(const char* rook_binary_value);
// The text as one shell word: unchanged when it is made only of letters, digits
// and /._+-:@%,= (and not empty), else single-quoted.
std::string shell_word(std::string_view text);

// What a finished run left: its exit code (none when a signal ended it) and
// every byte of its standard output and standard error.
struct run_result {
    std::optional<int> status;
    runner::bytes out;
    runner::bytes err;
    // The exit code as scenarios compare it: -1 when there is none.
    int exit_code() const { return status.value_or(-1); }
};

class tool_command {
  public:
    explicit tool_command(std::string program) : program_(std::move(program)) {}

    tool_command& arg(std::string value) {
        args_.push_back(std::move(value));
        return *this;
    }
    // Applied on top of the inherited environment when the run starts; a later
    // change of the same name wins.
    tool_command& env(std::string name, std::string value) {
        env_.emplace_back(std::move(name), std::move(value));
        return *this;
    }

    const std::string& program() const { return program_; }
    const std::vector<std::string>& args() const { return args_; }
    const std::vector<std::pair<std::string, std::string>>& env_changes() const { return env_; }

    // Starts the program with three pipes, drains its output on two threads,
    // closes its standard input and waits for it without a time limit. Throws
    // std::system_error when it cannot be started or waited for.
    run_result run() const;

  private:
    std::string program_;
    std::vector<std::string> args_;
    std::vector<std::pair<std::string, std::string>> env_;
};

// The tool command for a sandbox home: program from ROOK_BINARY or the default
// tool path, and HOME, ROOK and LIVE set.
tool_command rook_command(const fs::path& home);
// bash -c with `before` + the default tool path as a shell word + `after`, and
// the sandbox environment of the default tool path.
tool_command shell_pipeline(const fs::path& home, std::string_view before, std::string_view after);

// ---- Sandbox home ------------------------------------------------------------

// A laid-out home directory of its own for one scenario. Releasing it removes
// the directory with everything in it; symbolic links inside are removed, never
// followed. Removal errors are ignored.
class sandbox {
  public:
    sandbox(sandbox&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    sandbox& operator=(sandbox&& other) noexcept;
    sandbox(const sandbox&) = delete;
    sandbox& operator=(const sandbox&) = delete;
    ~sandbox() { remove(); }

    const fs::path& path() const { return path_; }

    // Creates a new directory ".tmp" + six random letters or digits inside
    // `parent` (never taking over an existing entry) and lays it out. Throws
    // std::filesystem::filesystem_error; a half laid-out directory is removed.
    static sandbox create_in(const fs::path& parent);

  private:
    explicit sandbox(fs::path path) : path_(std::move(path)) {}
    void remove() noexcept;
    fs::path path_;
};

// The whole content of .claude/settings.json for a tool path (already in slash
// form): ROOK and LIVE name it, written as JSON strings.
std::string settings_text(std::string_view tool_path);

// The scenario's sandbox home, in the system's temporary directory made
// absolute. A failure ends the scenario with the generic step failure.
sandbox sandbox_home(source_position where = source_position::current());

// ---- Golden expectations -------------------------------------------------------

// tests/golden/rook under the project root.
fs::path golden_dir();

// The golden exit code text could not be read as a number; what() names the kind.
class exit_code_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses a golden exit code: white space trimmed from both ends, then an optional
// sign and decimal digits within the signed 32-bit range. Throws exit_code_error.
std::int32_t parse_exit_code(std::string_view text);

// The golden exit code of `name`; failing reads and bad numbers end the scenario.
std::int32_t golden_exit_code(std::string_view name,
                              source_position where = source_position::current());
// The golden standard output of `name`, as stored.
runner::bytes golden_stdout(std::string_view name,
                            source_position where = source_position::current());

// ---- Check forms and step failures -----------------------------------------------

// The text that fixture steps without one of their own fail with, before ": ".
inline constexpr std::string_view generic_step_text = "a fixture step that had to succeed failed";

// Describes a failed system operation: message, error number, kind, and the path
// when there is one.
std::string describe(const std::error_code& error, const fs::path* path = nullptr);
std::string describe(const std::system_error& error);

// Ends the scenario with `text`, ": " and `description`.
[[noreturn]] void step_failed(std::string_view text, std::string_view description,
                              source_position where = source_position::current());

// Runs `command`; a run that cannot start ends the scenario with `text` and
// the error description.
run_result run_step(const tool_command& command, std::string_view text,
                    source_position where = source_position::current());

// Ends the scenario with `message_head` followed by `decoded_stderr` when the
// marker does not occur in it.
void assert_contains(const std::string& decoded_stderr, std::string_view marker,
                     std::string_view message_head,
                     source_position where = source_position::current());

// Standard error as scenarios search it.
std::string decoded(const runner::bytes& stream);

}  // namespace golden

// The nine scenarios, in ascending name order.
runner::test_registry golden_registry();
