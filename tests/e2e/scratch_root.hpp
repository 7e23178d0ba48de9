// Helpers of the end-to-end tests: a scratch project root holding a scripted
// tool and golden files, and runs of the suite program built on that root.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "golden_rook.hpp"

namespace e2e {

namespace fs = std::filesystem;

inline const fs::path scratch_root = GOLDEN_ROOK_E2E_ROOT;
inline const fs::path scratch_tool = scratch_root / "target/debug/rook.exe";
inline const fs::path scratch_golden = scratch_root / "tests/golden/rook";

// The bash body of each subcommand of a scripted tool; "*" stands for any other.
using tool_bodies = std::map<std::string, std::string>;

// A scripted tool that does what the stand-in tool does, as far as the suite looks.
inline tool_bodies conforming_tool() {
    const std::string rookery = "\"$HOME/.claude/hollowtree/rookery\"";
    return {
        {"setup", "mkdir -p " + rookery + "/\"$2\" && : > " + rookery +
                      "/\"$2\"/ready\necho \"READY:$2\" >&2"},
        {"deliver", "if [ -e " + rookery +
                        "/\"$2\"/ready ]; then cat > /dev/null; echo \"SENT:$2\" >&2; "
                        "else echo \"NO_PERCH:$2\" >&2; exit 3; fi"},
        {"stop", "rm -rf " + rookery + "/\"$2\"\necho \"STOPPED:$2\" >&2"},
        {"list", "echo 'No rooks.' >&2"},
        {"session-resume", ":"},
        {"cleanup-session", ":"},
        {"*", "echo \"rook: unknown command '$1'\" >&2\necho 'Usage: rook <command>' >&2\nexit 2"},
    };
}

// The golden files that go with the conforming tool: file name → content.
inline std::map<std::string, std::string> conforming_golden() {
    return {
        {"setup.exitcode", "0\n"},
        {"deliver.exitcode", "0\n"},
        {"deliver_no_target.exitcode", "3\n"},
        {"list_empty.exitcode", "0\n"},
        {"list_empty.stdout", ""},
        {"session_resume_empty.exitcode", "0\n"},
        {"cleanup_session_empty.exitcode", "0\n"},
        {"stop_all.exitcode", "0\n"},
        {"stop_nonexistent.exitcode", "0\n"},
        {"unknown_cmd.exitcode", "2\n"},
    };
}

inline void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    ASSERT_TRUE(out) << "cannot write " << path;
}

// Writes a bash script that logs each call to $E2E_LOG (when set) as
// "$0|arguments|HOME|ROOK|LIVE|GOLDEN_E2E_EXTRA|settings file", then runs the
// body of its subcommand.
inline void write_tool(const fs::path& path, const tool_bodies& bodies) {
    std::string script =
        "#!/usr/bin/env bash\n"
        "if [ -n \"${E2E_LOG:-}\" ]; then\n"
        "  printf '%s|%s|%s|%s|%s|%s|%s\\n' \"$0\" \"$*\" \"$HOME\" \"$ROOK\" \"$LIVE\" "
        "\"${GOLDEN_E2E_EXTRA:-}\" \"$(cat \"$HOME/.claude/settings.json\")\" >> \"$E2E_LOG\"\n"
        "fi\n"
        "case \"$1\" in\n";
    for (const auto& [command, body] : bodies) {
        if (command == "*") continue;
        script += "'" + command + "')\n" + (body.empty() ? ":" : body) + "\n;;\n";
    }
    const auto other = bodies.find("*");
    script += "*)\n" + (other == bodies.end() || other->second.empty() ? ":" : other->second) +
              "\n;;\nesac\n";
    write_file(path, script);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// Lays out the scratch root afresh: the scripted tool and the golden files.
inline void install(const tool_bodies& tool, const std::map<std::string, std::string>& golden) {
    fs::remove_all(scratch_root);
    write_tool(scratch_tool, tool);
    for (const auto& [name, content] : golden) write_file(scratch_golden / name, content);
}

struct suite_run {
    int exit_code = 0;
    std::string out;
    std::string err;
};

// A directory of the test's own that serves as the suite's TMPDIR (so that
// sandbox homes left behind can be seen) and holds the call log.
class suite_env {
  public:
    suite_env() {
        std::string pattern = (fs::temp_directory_path() / "golden_e2e_XXXXXX").native();
        dir_ = ::mkdtemp(pattern.data());
        fs::create_directory(tmp());
    }
    // A run that went wrong may have left a home whose tools still write into
    // it; the test has reported that already, so a directory that cannot be
    // removed is named here rather than ending the test program.
    ~suite_env() {
        std::error_code error;
        fs::remove_all(dir_, error);
        if (error)
            std::fprintf(stderr, "cannot remove %s: %s\n", dir_.c_str(), error.message().c_str());
    }
    suite_env(const suite_env&) = delete;
    suite_env& operator=(const suite_env&) = delete;

    const fs::path& dir() const { return dir_; }
    fs::path tmp() const { return dir_ / "tmp"; }
    fs::path log() const { return dir_ / "calls.log"; }

    // Runs the scratch suite with the given arguments and "NAME=VALUE"
    // settings; ROOK_BINARY, CI and the actual-output folders are unset unless
    // one of them sets it (CI sets CI=true for every test). Every run must
    // leave the temporary directory empty: no sandbox home outlives its scenario.
    suite_run run(const std::vector<std::string>& settings = {},
                  const std::vector<std::string>& args = {}) const {
        golden::program_command command("env");
        for (const char* name :
             {"ROOK_BINARY", "CI", "GOLDEN_ROOK_ACTUAL_DIR", "TEST_UNDECLARED_OUTPUTS_DIR"}) {
            command.arg("-u").arg(name);
        }
        command.arg("TMPDIR=" + tmp().native()).arg("E2E_LOG=" + log().native());
        for (const auto& s : settings) command.arg(s);
        command.arg(GOLDEN_ROOK_E2E_SUITE);
        for (const auto& a : args) command.arg(a);
        const golden::program_result r = command.run();
        EXPECT_TRUE(fs::is_empty(tmp())) << "a sandbox home was left behind";
        return {r.exit_code(), std::string(r.out.begin(), r.out.end()),
                std::string(r.err.begin(), r.err.end())};
    }

    // The logged calls, one record of fields per call.
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> records;
        std::ifstream in(log());
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos;) {
                fields.push_back(line.substr(start, bar - start));
                start = bar + 1;
            }
            fields.push_back(line.substr(start));
            records.push_back(fields);
        }
        return records;
    }

  private:
    fs::path dir_;
};

inline std::string regex_escape(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// Where a scenario's failure text stands in the report: its source position and
// everything after the position line.
struct failure_text {
    unsigned line = 0;
    unsigned column = 0;
    std::string rest;
};

inline std::optional<failure_text> find_failure(const std::string& out, const std::string& name,
                                                const std::string& file = "tests/golden_rook.cpp") {
    const std::regex head("---- " + name + " stdout ----\n\nthread '" + name +
                          R"(' \(\d+\) panicked at )" + regex_escape(file) + R"(:(\d+):(\d+):\n)");
    std::smatch m;
    if (!std::regex_search(out, m, head)) return std::nullopt;
    return failure_text{static_cast<unsigned>(std::stoul(m[1])),
                        static_cast<unsigned>(std::stoul(m[2])), m.suffix().str()};
}

// The scenario failed with exactly `message`: the failure block of `name` holds
// the message, then the end of the failure text, the further mismatches
// ("also: ...") or the context that failed checks of a tool run add after
// their own text.
inline ::testing::AssertionResult failed_with(const suite_run& run, const std::string& name,
                                              const std::string& message) {
    const auto failure = find_failure(run.out, name);
    if (!failure) {
        return ::testing::AssertionFailure() << "no failure block for " << name << " in:\n"
                                             << run.out;
    }
    const std::string& rest = failure->rest;
    const bool message_then_end =
        rest.compare(0, message.size() + 1, message + "\n") == 0 &&
        (rest.size() == message.size() + 1 || rest[message.size() + 1] == '\n' ||
         rest.compare(message.size() + 1, 5, "note:") == 0 ||
         rest.compare(message.size() + 1, 9, "command: ") == 0 ||
         rest.compare(message.size() + 1, 6, "also: ") == 0);
    if (!message_then_end) {
        return ::testing::AssertionFailure() << "expected message:\n"
                                             << message << "\nfailure block:\n"
                                             << rest.substr(0, message.size() + 200);
    }
    return ::testing::AssertionSuccess();
}

// The report's line for one scenario: "test <name> ... ok" or "... FAILED".
inline bool reported(const suite_run& run, const std::string& name, const std::string& outcome) {
    return run.out.find("test " + name + " ... " + outcome + "\n") != std::string::npos;
}

// The scenarios that a suite program registers, in registry order, as its
// --list shows them; for the scratch suite, those of the scratch root as it is
// laid out now.
inline std::vector<std::string> scenario_names(const std::string& suite = GOLDEN_ROOK_E2E_SUITE) {
    golden::program_command command("env");
    command.arg("-u").arg("ROOK_BINARY").arg(suite).arg("--list");
    const golden::program_result r = command.run();
    EXPECT_EQ(r.exit_code(), 0) << std::string(r.err.begin(), r.err.end());
    std::vector<std::string> names;
    std::istringstream in(std::string(r.out.begin(), r.out.end()));
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with(": test")) names.push_back(line.substr(0, line.size() - 6));
    }
    return names;
}

// The summary line's start for a run with these counts.
inline std::string summary(std::size_t passed, std::size_t failed) {
    return std::string("test result: ") + (failed == 0 ? "ok" : "FAILED") + ". " +
           std::to_string(passed) + " passed; " + std::to_string(failed) + " failed;";
}

}  // namespace e2e
