// Test support: runs a program as a child process and collects its exit status
// and both output streams.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace runner_test {

struct program_result {
    int status = -1;  // exit status, or -1 when a signal ended the program
    int signal = 0;
    std::string out;
    std::string err;
};

inline std::string program_path(const std::string& name) {
    return std::string(RUNNER_PROGRAM_DIR) + "/" + name;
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
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) std::abort();
    int gone_pipe[2] = {-1, -1};
    if (stdout_target.what == output_target::kind::closed_pipe) {
        if (pipe(gone_pipe) != 0) std::abort();
        close(gone_pipe[0]);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        if (stdout_target.what == output_target::kind::file) {
            const int fd = open(stdout_target.path.c_str(), O_WRONLY);
            if (fd < 0) _exit(126);
            dup2(fd, 1);
        } else if (stdout_target.what == output_target::kind::closed_pipe) {
            dup2(gone_pipe[1], 1);
        }
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[1]);
        for (const auto& [name, value] : env) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (gone_pipe[1] >= 0) close(gone_pipe[1]);
    program_result result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        result.signal = WTERMSIG(wstatus);
    }
    return result;
}

}  // namespace runner_test
