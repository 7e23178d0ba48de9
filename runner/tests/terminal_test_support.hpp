// What the terminal tests share: an output stream in memory, a made-up
// environment, a scratch directory, and running the system's terminfo tools.
#pragma once

#ifndef _WIN32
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

#include "launch/process.hpp"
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

struct program_result {
    int exit_code = -1;  // -1 when the program did not exit normally
    std::string out;
};

// Runs a program from PATH with exactly `env` ("NAME=VALUE" each) as its
// environment (PATH is added), `input` on standard input, standard error
// discarded. Started through launch::process, like every program the tests run.
inline program_result run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          std::string_view input = {}) {
    launch::options what{argv.at(0), {argv.begin() + 1, argv.end()}, {}};
    // Every inherited variable is removed but PATH, then `env` is set.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        const std::string name(text.substr(0, text.find('=')));
        if (name != "PATH") what.env.emplace_back(name, std::nullopt);
    }
    for (const std::string& entry : env) {
        const std::size_t equals = entry.find('=');
        what.env.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    what.err = launch::stream_setting::null();
    launch::process child = launch::process::start(what);
    // A program that ends without reading its input (tput refusing a terminal
    // type) leaves the rest of it unread: launch drops it.
    launch::collect_options how;
    how.input = input;
    const launch::collected output = child.collect(how);
    const launch::exit_status status = child.release();
    program_result result;
    result.exit_code = status.code.value_or(-1);
    result.out.assign(output.out.begin(), output.out.end());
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
    const program_result result = run({"tic", "-o", dir.string(), file.string()}, {});
    std::filesystem::remove(file);
    return result.exit_code;
}

#endif

}  // namespace terminal_test
