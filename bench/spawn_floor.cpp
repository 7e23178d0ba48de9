// The floor of a suite of generated cases: THREADS threads take the cases one
// after another, and each case makes a fresh home laid out like the suite's
// sandbox homes, runs `TOOL setup idN` and then `TOOL list` in it with plain
// posix_spawn (streams on /dev/null, the sandbox's variables), waits for each,
// and removes the home. Nothing is checked.
//
// spawn_floor TOOL CASES THREADS
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs `argv` to its end with the environment `env`; throws unless it started.
void run_to_end(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    }
    pid_t id = 0;
    const int error = ::posix_spawn(&id, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error(argv[0] + ": " + std::strerror(error));
    int status = 0;
    while (::waitpid(id, &status, 0) < 0 && errno == EINTR) {
    }
}

void one_case(const std::string& tool, const std::vector<std::string>& base, long index) {
    std::string pattern = (fs::temp_directory_path() / ".tmpXXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path home = pattern;
    for (const char* dir : {"rookery", "status", "pulses", "logs_latest"}) {
        fs::create_directories(home / ".claude/hollowtree" / dir);
    }
    std::ofstream(home / ".claude/settings.json")
        << R"({"env":{"ROOK":")" << tool << R"(","LIVE":")" << tool << R"( live"},"hooks":{}})";
    std::vector<std::string> env = base;
    env.push_back("HOME=" + home.native());
    env.push_back("ROOK=" + tool);
    env.push_back("LIVE=" + tool + " live");
    char id[32];
    std::snprintf(id, sizeof id, "id%05ld", index);
    run_to_end({tool, "setup", id}, env);
    run_to_end({tool, "list"}, env);
    fs::remove_all(home);
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc != 4) throw std::runtime_error("usage: spawn_floor TOOL CASES THREADS");
    const std::string tool = argv[1];
    const long cases = std::strtol(argv[2], nullptr, 10);
    const long threads = std::strtol(argv[3], nullptr, 10);
    if (cases < 0 || threads < 1) throw std::runtime_error("usage: spawn_floor TOOL CASES THREADS");
    // The inherited environment without the three the sandbox sets.
    std::vector<std::string> base;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("HOME=", 0) != 0 && text.rfind("ROOK=", 0) != 0 &&
            text.rfind("LIVE=", 0) != 0) {
            base.push_back(text);
        }
    }
    std::atomic<long> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (long t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            try {
                for (long i = next++; i < cases; i = next++) one_case(tool, base, i);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "spawn floor: %s\n", error.what());
                failed = true;
            }
        });
    }
    for (auto& worker : workers) worker.join();
    return failed ? 1 : 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "spawn floor: %s\n", error.what());
    return 1;
}
