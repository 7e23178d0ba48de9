// The variables through which a system that runs the suite (a build system's
// test runner) gives it a temporary folder and follows its run: TEST_TMPDIR and
// TEST_INFRASTRUCTURE_FAILURE_FILE, through whole runs of the suite program.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "scratch_root.hpp"

namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_if_there(const fs::path& path) {
    if (!fs::exists(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TestTemporaryDirectory, SandboxHomesAreMadeThereBeforeTmpdir) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path own = env.dir() / "test_tmpdir";
    fs::create_directory(own);
    const e2e::suite_run run = env.run({"TEST_TMPDIR=" + own.native()});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::regex home(e2e::regex_escape(own.native()) + R"(/\.tmp[A-Za-z0-9]{6})");
    const auto calls = env.calls();
    ASSERT_FALSE(calls.empty());
    for (const auto& call : calls) {
        EXPECT_TRUE(
            std::any_of(call.begin(), call.end(),
                        [&](const std::string& field) { return std::regex_match(field, home); }))
            << "a tool run's home is not in TEST_TMPDIR: " << call[1];
    }
    EXPECT_TRUE(fs::is_empty(own)) << "a sandbox home was left behind";
}

// What the infrastructure-failure file holds after a run: the component and
// the reason when the suite could not do its own job, nothing at all when the
// tool ran, whatever it gave.
struct infrastructure_case {
    const char* name;
    bool remove_tool;             // no tool to start
    bool missing_test_tmpdir;     // no sandbox home can be made
    const char* setup_body;       // replaces the tool's setup; null keeps it
    const char* component;        // the first line; null: no file
    const char* reason_contains;  // in the second line ("@TMP" stands for the missing folder,
                                  // "@TOOL" for the tool)
};

TEST(InfrastructureFailureFile, NamesTheSuitesOwnFailureAndNeverAWrongToolResult) {
    const infrastructure_case cases[] = {
        {"no sandbox home", false, true, nullptr, "sandbox home",
         "No such file or directory (os error 2, not found) at @TMP/.tmp"},
        {"no tool to start", true, false, nullptr, "tool start",
         "No such file or directory (os error 2, not found) at @TOOL"},
        {"a wrong exit code", false, false, "echo wrong; exit 7", nullptr, nullptr},
        {"a passing run", false, false, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::tool_bodies tool = e2e::conforming_tool();
        if (c.setup_body != nullptr) tool["setup"] = c.setup_body;
        e2e::install(tool, e2e::conforming_golden());
        if (c.remove_tool) fs::remove(e2e::scratch_tool);
        const e2e::suite_env env;
        const fs::path file = env.dir() / "infrastructure_failure";
        const fs::path missing = env.dir() / "missing";
        std::vector<std::string> settings = {"TEST_INFRASTRUCTURE_FAILURE_FILE=" + file.native()};
        if (c.missing_test_tmpdir) settings.push_back("TEST_TMPDIR=" + missing.native());
        const e2e::suite_run run = env.run(settings, {"--exact", "golden_setup"});
        EXPECT_EQ(run.exit_code, c.setup_body == nullptr && c.component == nullptr ? 0 : 101)
            << run.out << run.err;
        const std::optional<std::string> written = read_if_there(file);
        if (c.component == nullptr) {
            EXPECT_EQ(written, std::nullopt);
            continue;
        }
        ASSERT_TRUE(written.has_value()) << run.out;
        const auto first_end = written->find('\n');
        ASSERT_NE(first_end, std::string::npos) << *written;
        EXPECT_EQ(written->substr(0, first_end), c.component);
        std::string reason = c.reason_contains;
        reason = std::regex_replace(reason, std::regex("@TMP"), missing.native());
        reason = std::regex_replace(reason, std::regex("@TOOL"), e2e::scratch_tool.native());
        const std::string second = written->substr(first_end + 1);
        EXPECT_NE(second.find(reason), std::string::npos) << *written;
        EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1) << *written;
        EXPECT_TRUE(second.ends_with("\n")) << *written;
    }
}

}  // namespace
