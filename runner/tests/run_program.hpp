// Test support: runs a program as a child process and collects its exit status
// and both output streams.
#pragma once

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#endif
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "launch/process.hpp"
#include "settings/variables.hpp"

namespace runner_test {

using env_list = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct program_result {
    int status = -1;  // exit status, or -1 when a signal ended the program
    int signal = 0;
    std::string out;
    std::string err;
};

inline std::string program_path(const std::string& name) {
    return std::string(RUNNER_PROGRAM_DIR) + "/" + name + RUNNER_PROGRAM_SUFFIX;
}

// Where the child's standard output goes: a pipe read into the result, a file
// (such as /dev/full), or a pipe whose reader has gone.
struct output_target {
    enum class kind { collected, file, closed_pipe };
    kind what = kind::collected;
    std::string path;
};

// Runs `args` (args[0] is the program's path) with the environment changes
// applied (a variable without a value is unset).
inline program_result run_program(
    const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env = {},
    const output_target& stdout_target = {}) {
    launch::options what{args.at(0), {args.begin() + 1, args.end()}, env};
    what.in = launch::stream_setting::null();
    // The file or the pipe without a reader, open only until the child has it.
    launch::owned_handle target;
    if (stdout_target.what == output_target::kind::file) {
#ifdef _WIN32
        const int fd = ::_open(stdout_target.path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
#else
        const int fd = ::open(stdout_target.path.c_str(), O_WRONLY | O_CLOEXEC);
#endif
        target = launch::owned_handle(fd);
        if (!target.is_open()) throw std::runtime_error("cannot open " + stdout_target.path);
    } else if (stdout_target.what == output_target::kind::closed_pipe) {
        int ends[2];
#ifdef _WIN32
        const int made = ::_pipe(ends, 4096, _O_BINARY | _O_NOINHERIT);
#else
        const int made = ::pipe2(ends, O_CLOEXEC);
#endif
        if (made != 0) throw std::runtime_error("cannot make a pipe");
        ::close(ends[0]);
        target = launch::owned_handle(ends[1]);
    }
    if (target.is_open()) what.out = launch::stream_setting::from(target.native());
    launch::process child = launch::process::start(what);
    target.close();
    launch::collected output = child.collect();
    const launch::exit_status status = child.release();
    program_result result;
    result.status = status.code.value_or(-1);
    result.signal = status.signal;
    result.out.assign(output.out.begin(), output.out.end());
    result.err.assign(output.err.begin(), output.err.end());
    return result;
}

// Runs a suite program built on the runner as a user would, with none of the
// variables the runner reads (settings/variables.hpp) nor TERM taken from the
// tests' own environment (a CI's, a build engine's); `env` then sets or unsets
// what the test needs.
inline program_result run_suite_program(const std::string& program, std::vector<std::string> args,
                                        const env_list& env = {},
                                        const output_target& stdout_target = {}) {
    env_list cleared;
    for (const std::string_view name : runner::settings::all_variables) {
        cleared.emplace_back(std::string(name), std::nullopt);
    }
    cleared.emplace_back("TERM", std::nullopt);
    cleared.insert(cleared.end(), env.begin(), env.end());
    args.insert(args.begin(), program);
    return run_program(args, cleared, stdout_target);
}

}  // namespace runner_test
