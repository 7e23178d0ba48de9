// The transcript's shell on Windows: each command a `bash -c` of its own (a
// bash found on PATH, such as Git's), whose script sets standard error on
// standard output's pipe and `rook` as a function running the tool, then runs
// the command. The bash of such ports cannot write to a pipe of the suite's
// that it has no handle of, so no shell outlives its command.
#include <string>
#include <utility>
#include <vector>

#include "golden/program_command.hpp"
#include "transcript_shell.hpp"

namespace golden {

struct transcript_shell::running {};

transcript_shell::transcript_shell(shell_setting setting) : setting_(std::move(setting)) {}

transcript_shell::~transcript_shell() = default;

program_result transcript_shell::run(const std::string& command,
                                     std::optional<std::chrono::nanoseconds> limit) {
    const std::vector<std::string> args{
        "-c",
        "exec 2>&1\nrook() { command " + shell_word(setting_.tool) + " \"$@\"; }\n" + command};
    return run_process("bash", args, setting_.env, {}, &setting_.home, &setting_.home, limit);
}

}  // namespace golden
