// The log file: its lines for outcomes and listings, and its errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "output/report_file.hpp"
#include "output/stream.hpp"
#include "report/log_file.hpp"
#include "report_recorder.hpp"

namespace runner::report {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Checks log_line as a plain formatter against a table, then log_file against real files. Each
// LogFile test gets a fresh temporary directory, removed afterwards, so the tests can also count
// what a log leaves behind. A log is followed from its constructor, through test_outcome and
// discovered, whose lines can be read at written_path at once, to commit, which puts them at the
// requested path. A file that cannot be created throws from the constructor, and a failed write
// throws from the call that made it.
TEST(LogLine, NamesTheOutcomeTheTestAndTheDuration) {
    auto plain = make_test("golden_setup");
    auto why = make_test("golden_later");
    why.ignore_message = "not yet";
    // A message stands between the outcome word and the test name, and without a duration the
    // angle brackets are left out too. Durations have three decimals: 123456789ns reads 0.123s.
    const struct {
        const test_description* test;
        outcome result;
        std::optional<std::chrono::nanoseconds> duration;
        const char* line;
    } cases[] = {
        {&plain, passed, std::nullopt, "ok golden_setup\n"},
        {&plain, passed, 123456789ns, "ok golden_setup <0.123s>\n"},
        {&plain, failed, 12s, "failed golden_setup <12.000s>\n"},
        {&plain, failed_with("boom"), std::nullopt, "failed: boom golden_setup\n"},
        {&plain, ignored, std::nullopt, "ignored golden_setup\n"},
        {&why, ignored, std::nullopt, "ignored: not yet golden_later\n"},
        {&plain, too_slow, 1s, "failed (time limit exceeded) golden_setup <1.000s>\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(log_line(*c.test, c.result, c.duration), c.line);
}

class LogFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        // create_directory returns false for a directory that already exists, so the assertion
        // keeps the test body from running in one it did not make.
        dir_ = std::filesystem::temp_directory_path() /
               ("report_log_" + std::to_string(random()) + std::to_string(random()));
        ASSERT_TRUE(std::filesystem::create_directory(dir_)) << dir_;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string contents(const std::filesystem::path& path) {
        // Binary mode keeps line breaks as they are on disk. A file that cannot be opened gives an
        // empty string.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
};

TEST_F(LogFile, WritesEachLineAtOnceBesideThePathAndTakesItsPlaceAtTheEnd) {
    const auto path = dir_ / "run.log";
    // The unnamed stream closes at the end of this statement, so the old text is on disk before
    // the log is opened.
    std::ofstream(path, std::ios::binary) << "left over from an earlier run\n";
    const auto test = make_test("golden_deliver");
    log_file log(path.string());
    const run_totals totals;
    log.test_outcome({test, failed, 500ms, 500ms, "", totals});
    EXPECT_EQ(contents(log.written_path()), "failed golden_deliver <0.500s>\n")
        << "on disk before the report";
    EXPECT_EQ(contents(path), "left over from an earlier run\n") << "replaced before the end";
    log.discovered(test, "test");
    log.commit();
    EXPECT_EQ(contents(path), "failed golden_deliver <0.500s>\ntest golden_deliver\n");
    // The one entry left is run.log itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1)
        << "a temporary file was left";
}

TEST_F(LogFile, CreatesAMissingFileAndLeavesNothingWhenNotCommitted) {
    const auto path = dir_ / "new.log";
    {
        // The inner scope ends the log before the checks. Nothing was logged, yet commit still
        // creates the file.
        log_file log(path.string());
        log.commit();
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
    { log_file abandoned(path.string()); }
    EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "an abandoned log file was left";
}

TEST_F(LogFile, FileThatCannotBeCreatedIsAnErrorSayingWhy) {
    const auto path = (dir_ / "missing" / "run.log").string();
    try {
        // The parent directory does not exist, so the constructor must throw. The expected text is
        // the system's reason alone, without the path.
        log_file log(path);
        FAIL() << "opened " << path;
    } catch (const output::report_file_error& error) {
        EXPECT_STREQ(error.what(), "No such file or directory (os error 2)");
    }
}

TEST_F(LogFile, FailedWriteIsAnError) {
    std::error_code no_device;
    // The error_code overload reports a failed lookup instead of throwing, so the test is skipped
    // where the device is absent.
    if (!std::filesystem::exists("/dev/full", no_device)) GTEST_SKIP() << "no /dev/full to fill";
    log_file log("/dev/full");
    try {
        // The device opens normally and refuses every write with ENOSPC, so the error must surface
        // here, without a commit.
        log.discovered(make_test("golden_setup"), "test");
        FAIL() << "wrote to a full device";
    } catch (const output::io_error& error) {
        EXPECT_EQ(error.code().value(), ENOSPC);
    }
}

}  // namespace
}  // namespace runner::report
