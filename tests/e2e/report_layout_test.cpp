// The whole report of passing runs of the nine scenarios, in both console forms.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "scratch_root.hpp"

namespace {

const std::string summary =
    "\ntest result: ok\\. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
    "finished in [0-9]+\\.[0-9]{2}s\n\n";

TEST(ReportLayout, PassingParallelPrettyRunPrintsHeaderNineLinesAndSummary) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--test-threads", "4"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(std::regex_match(
        run.out,
        std::regex("\nrunning 9 tests\n(test golden_[a-z_]+ \\.\\.\\. ok\n){9}" + summary)))
        << run.out;
    for (const auto& name : e2e::scenario_names) {
        EXPECT_NE(run.out.find("test " + name + " ... ok\n"), std::string::npos) << name;
    }
    EXPECT_EQ(run.err, "");
}

TEST(ReportLayout, PassingTersePrintsNineDotsOnOneLine) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--format", "terse"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(std::regex_match(run.out, std::regex("\nrunning 9 tests\n\\.{9}" + summary)))
        << run.out;
}

TEST(ReportLayout, SerialRunReportsInRegistryOrder) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--test-threads", "1"});
    std::string expected = "\nrunning 9 tests\n";
    for (const auto& name : e2e::scenario_names) expected += "test " + name + " \\.\\.\\. ok\n";
    EXPECT_TRUE(std::regex_match(run.out, std::regex(expected + summary))) << run.out;
}

}  // namespace
