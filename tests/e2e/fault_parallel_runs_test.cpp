// Several whole runs of the suite program against the stand-in tool at once:
// the runs share the tool, the golden files and one temporary directory, in
// which each must pick sandbox homes of its own and remove only those.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "golden_rook.hpp"

namespace {

namespace fs = std::filesystem;

// The suite program on the real project root. It is built beside the scratch
// suite, one level above the scratch root's folder in the build tree.
fs::path suite_program() {
#ifdef GOLDEN_ROOK_SUITE
    return GOLDEN_ROOK_SUITE;
#else
    return fs::path(GOLDEN_ROOK_E2E_ROOT).parent_path().parent_path() / "golden_rook";
#endif
}

// A private directory, removed with its contents at the end of the scope.
class private_dir {
  public:
    private_dir() {
        std::string pattern = (fs::temp_directory_path() / "golden_fault_XXXXXX").native();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~private_dir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    private_dir(const private_dir&) = delete;
    private_dir& operator=(const private_dir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

TEST(ParallelRunsFault, TenFullRunsAtOnceAllPassAndLeaveNoSandboxHome) {
    constexpr int runs = 10;
    const fs::path suite = suite_program();
    ASSERT_TRUE(fs::exists(suite)) << suite << " is not built";

    // One temporary directory for all ten runs: a home name picked twice, or one
    // run removing another's home, fails a scenario or leaves a home behind.
    const private_dir tmpdir;
    std::vector<golden::program_result> results(runs);
    std::vector<std::string> errors(runs);
    std::vector<std::thread> threads;
    for (int i = 0; i < runs; ++i) {
        threads.emplace_back([&, i] {
            golden::program_command command("env");
            command.arg("-u")
                .arg("ROOK_BINARY")
                .arg("-u")
                .arg("CI")
                .arg("TMPDIR=" + tmpdir.path().native());
            command.arg(suite.native());
            try {
                results[i] = command.run();
            } catch (const std::exception& error) {
                errors[i] = error.what();
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (int i = 0; i < runs; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        ASSERT_EQ(errors[i], "");
        const std::string out(results[i].out.begin(), results[i].out.end());
        EXPECT_EQ(results[i].exit_code(), 0)
            << out << std::string(results[i].err.begin(), results[i].err.end());
        EXPECT_NE(out.find("test result: ok. " + std::to_string(golden_registry().size()) +
                           " passed; 0 failed;"),
                  std::string::npos)
            << out;
    }
    std::string left;
    for (const auto& entry : fs::directory_iterator(tmpdir.path())) {
        left += " " + entry.path().filename().native();
    }
    EXPECT_EQ(left, "") << "left behind in the shared temporary directory";
}

}  // namespace
