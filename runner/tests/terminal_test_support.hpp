// What the terminal tests share: an output stream in memory, a made-up
// environment, a scratch directory, and running the system's terminfo tools.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/stream.hpp"
#include "settings/environment.hpp"

namespace terminal_test {

// Collects what the terminal writes.
class string_stream final : public runner::output::output_stream {
  public:
    void write(std::string_view bytes) override { bytes_ += bytes; }
    void flush() override { ++flushes_; }

    std::string take() { return std::exchange(bytes_, {}); }
    const std::string& bytes() const { return bytes_; }
    int flushes() const { return flushes_; }

  private:
    std::string bytes_;
    int flushes_ = 0;
};

// An environment holding exactly the given variables.
inline runner::settings::env_lookup environment(std::map<std::string, std::string> variables) {
    return
        [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
            const auto it = variables.find(name);
            if (it == variables.end()) return std::nullopt;
            return it->second;
        };
}

// A fresh directory, removed with everything in it at the end of the scope.
class scratch_dir {
  public:
    scratch_dir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("terminal-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~scratch_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

#ifdef _WIN32

// The terminfo tools are not part of Windows: the tests that need them skip.
inline bool on_path(const std::string&) {
    return false;
}

// Never reached: its callers skip when tic is not on the path.
inline int compile_entries(const std::filesystem::path&, const std::string&) {
    return -1;
}

#else

struct run_result {
    int exit_code = -1;  // -1 when the program did not exit normally
    std::string out;
};

// Runs a program from PATH with exactly `env` as its environment (PATH is
// added), `input` on standard input, standard error discarded.
inline run_result run(const std::vector<std::string>& argv, std::vector<std::string> env,
                      std::string_view input = {}) {
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    // The input is a few lines, well within what a pipe holds. A program that
    // ends without reading it (tput refusing a terminal type) gives EPIPE here
    // rather than a SIGPIPE that would end the test: the signal is blocked on
    // this thread while writing, and one left pending is taken.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(in[1]);
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    run_result result;
    char buffer[4096];
    while (true) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            result.out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

// Whether a program can be found on PATH.
inline bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest = path;
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::filesystem::path candidate =
            std::filesystem::path(rest.substr(0, colon)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

// Compiles terminfo source into `dir` with tic; returns tic's exit code.
inline int compile_entries(const std::filesystem::path& dir, const std::string& source) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "source.ti";
    std::ofstream(file) << source;
    const run_result result = run({"tic", "-o", dir.string(), file.string()}, {});
    std::filesystem::remove(file);
    return result.exit_code;
}

#endif

}  // namespace terminal_test
