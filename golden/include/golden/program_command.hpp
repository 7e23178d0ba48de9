// The tool command: the tool's paths, and the commands a scenario runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "golden/tool_process.hpp"

namespace golden {

namespace fs = std::filesystem;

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

class program_command {
  public:
    explicit program_command(std::string program) : program_(std::move(program)) {}

    program_command& arg(std::string value) {
        args_.push_back(std::move(value));
        return *this;
    }
    // Applied on top of the inherited environment when the run starts; a later
    // change of the same name wins.
    program_command& env(std::string name, std::string value) {
        env_.emplace_back(std::move(name), std::move(value));
        return *this;
    }

    // What the program reads on its standard input; empty by default.
    program_command& input(std::string bytes) {
        input_ = std::move(bytes);
        return *this;
    }

    const std::string& program() const { return program_; }
    const std::vector<std::string>& args() const { return args_; }
    const environment_changes& env_changes() const { return env_; }

    // The sandbox home the command runs in: what the tool leaves running in its
    // process group is stopped when that home is removed.
    program_command& in_home(fs::path home) {
        home_ = std::move(home);
        return *this;
    }

    // The working directory of the program; by default the suite's own.
    program_command& in_directory(fs::path directory) {
        directory_ = std::move(directory);
        return *this;
    }

    // The time limit of the run in place of GOLDEN_ROOK_TIMEOUT's.
    program_command& time_limit(std::chrono::nanoseconds limit) {
        limit_ = limit;
        return *this;
    }

    // Takes the name out of the environment, after every change.
    program_command& env_removed(std::string name) {
        removed_.push_back(std::move(name));
        return *this;
    }

    // Standard error on the pipe of standard output, both in the order written.
    program_command& error_on_output() {
        error_on_output_ = true;
        return *this;
    }

    // Runs the program to its end, with the input given: see run_process.
    program_result run() const {
        return run_process(program_, args_, env_, input_, home_ ? &*home_ : nullptr,
                           directory_ ? &*directory_ : nullptr, limit_, error_on_output_, removed_);
    }

  private:
    std::optional<fs::path> home_;
    std::optional<fs::path> directory_;
    std::string program_;
    std::vector<std::string> args_;
    environment_changes env_;
    std::string input_;
    std::optional<std::chrono::nanoseconds> limit_;
    std::vector<std::string> removed_;
    bool error_on_output_ = false;
};

// The command as a shell would run it: program and arguments, each as one shell
// word (see shell_word), bytes that are not valid UTF-8 as U+FFFD.
std::string command_line(const program_command& command);

// The tool command for a sandbox home: program from ROOK_BINARY or the default
// tool path, and HOME, ROOK and LIVE set.
program_command rook_command(const fs::path& home);
// bash -c with `before` + the default tool path as a shell word + `after`, and
// the sandbox environment of the default tool path.
program_command shell_pipeline(const fs::path& home, std::string_view before,
                               std::string_view after);

}  // namespace golden
