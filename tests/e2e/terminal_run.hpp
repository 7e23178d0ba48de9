// The scratch suite on a pseudo-terminal: the review's dialogue driven as a
// person at the terminal would answer it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scratch_root.hpp"

namespace e2e {

// A run of the scratch suite whose standard input, output and error are a
// pseudo-terminal, its controlling terminal; each time the output ends with the
// review's question the next answer is typed; an answer "^C" is the interrupt
// key, typed alone. With `stdout_file`, standard output goes to that file
// instead; `term` is its TERM.
struct terminal_run {
    int exit_code = -1;
    int signal = 0;  // the signal that ended the suite, if one did
    std::string out;
};

inline terminal_run run_in_terminal(const suite_env& env, std::vector<std::string> answers,
                                    const std::vector<std::string>& args = {"-q"},
                                    const fs::path& stdout_file = {},
                                    const std::string& term = "xterm") {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    const std::string slave_name = ::ptsname(master);
    std::vector<std::string> words = {"env"};
    for (const char* name : {"ROOK_BINARY", "CI", "GOLDEN_ROOK_ACTUAL_DIR",
                             "TEST_UNDECLARED_OUTPUTS_DIR", "NO_COLOR"}) {
        words.insert(words.end(), {"-u", name});
    }
    words.insert(words.end(), {"TERM=" + term, "TMPDIR=" + env.tmp().native(),
                               "GOLDEN_ROOK_UPDATE=review", GOLDEN_ROOK_E2E_SUITE});
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int slave = ::open(slave_name.c_str(), O_RDWR);
        if (slave < 0) ::_exit(126);
        for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
        if (!stdout_file.empty()) {
            const int file = ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file < 0) ::_exit(126);
            ::dup2(file, 1);
        }
        ::close(master);
        ::execvp("env", argv.data());
        ::_exit(127);
    }
    terminal_run result;
    const std::string question = "[q]uit: ";
    std::size_t asked = 0;
    for (;;) {
        pollfd wait{master, POLLIN, 0};
        if (::poll(&wait, 1, 60'000) <= 0) break;  // a review that waits on nothing
        char buffer[4096];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;  // EIO: every holder of the terminal has gone
        result.out.append(buffer, static_cast<std::size_t>(got));
        if (result.out.ends_with(question) && asked < answers.size()) {
            const std::string& answer = answers[asked++];
            const std::string typed = answer == "^C" ? "\x03" : answer + "\n";
            EXPECT_EQ(::write(master, typed.data(), typed.size()),
                      static_cast<ssize_t>(typed.size()));
        }
    }
    // A suite still waiting then is hung up on, which ends it by SIGHUP.
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

}  // namespace e2e
