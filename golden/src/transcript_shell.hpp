// The shell that a transcript's commands run in: one bash for the whole
// transcript, started in its sandbox home when the first command that needs a
// shell comes, in which each such command runs in a subshell of its own. The
// subshell's start is a fork of a shell that is already running, where a
// fresh `bash -c` for each command would load and set up bash again every time.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "golden/tool_process.hpp"

namespace golden {

namespace fs = std::filesystem;

// How the transcript's shell starts.
struct shell_setting {
    // The program that `rook` stands for: a path made absolute, or a bare name
    // looked up on PATH.
    std::string tool;
    // On top of the suite's environment: the sandbox environment and the
    // transcript's `env` settings.
    environment_changes env;
    // The sandbox home: the working directory, and where what the commands
    // leave running is stopped.
    fs::path home;
};

// On POSIX systems, each command of run() is a bash command line run as
// `( COMMAND )` would run it in that one shell (a literal_pipeline, whose every
// command bash runs in a subshell anyway, as it stands): standard input empty,
// standard error on the pipe of standard output, `rook` an alias of the tool.
// Nothing a command sets (variables, the working directory, options,
// functions) carries over to the next; the subshell waits for every process of
// its command, so that bash reports one that a signal ends as a terminal shows
// it (a line such as `Terminated`, and the status 128+N). Its messages name the
// line of the command (`bash: line 1: nosuch: command not found`).
//
// The runs have the limits of a tool run (time_limit.hpp): each within its time
// limit, its output's end within the grace after the command's own, each output
// within the output limit. A shell that ends while a command runs (the command
// stopped it) makes that command's end the shell's; the next command starts a
// new shell. What the commands leave running stays in the shell's process
// group, which is stopped when the home is removed. On Windows each command runs
// in a `bash -c` of its own, with `rook` a function of that bash.
class transcript_shell {
  public:
    explicit transcript_shell(shell_setting setting);
    ~transcript_shell();
    transcript_shell(const transcript_shell&) = delete;
    transcript_shell& operator=(const transcript_shell&) = delete;

    // Runs one command to its end, with `limit` in place of GOLDEN_ROOK_TIMEOUT's
    // when given. Throws as run_process does: launch::start_error when bash cannot
    // be started, run_failure at a limit (the shell's group is stopped then, and
    // the next command starts a new shell), std::system_error when a resource
    // fails.
    program_result run(const std::string& command,
                       std::optional<std::chrono::nanoseconds> limit = std::nullopt);

  private:
    struct running;  // the shell, its pipes, and the pipe its commands write to
    shell_setting setting_;
    std::unique_ptr<running> shell_;
};

}  // namespace golden
