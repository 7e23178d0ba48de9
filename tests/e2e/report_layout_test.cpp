// The whole report of passing runs of every scenario, in both console forms.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "scratch_root.hpp"

namespace {

// The summary of a passing run of `count` scenarios, as a pattern.
std::string summary(std::size_t count) {
    // After lines that end in a newline, the leading one makes a blank line; after the dots of the
    // terse form it just ends their line. The full stops of the real text are escaped, and the
    // seconds are matched by shape, since they differ from run to run.
    return "\ntest result: ok\\. " + std::to_string(count) +
           " passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
           "finished in [0-9]+\\.[0-9]{2}s\n\n";
}

std::string running(std::size_t count) {
    return "\nrunning " + std::to_string(count) + " tests\n";
}

TEST(ReportLayout, PassingParallelPrettyRunPrintsHeaderALinePerScenarioAndSummary) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--test-threads", "4"});
    EXPECT_EQ(run.exit_code, 0);
    const auto names = e2e::scenario_names();
    const std::string count = std::to_string(names.size());
    // regex_match has to cover the whole output, so nothing extra may be printed. The repetition
    // fixes how many lines there are but not which names they carry; the loop below looks for each
    // name, because four threads may finish in any order.
    EXPECT_TRUE(std::regex_match(
        run.out, std::regex(running(names.size()) + "(test golden_[a-z0-9_]+ \\.\\.\\. ok\n){" +
                            count + "}" + summary(names.size()))))
        << run.out;
    for (const auto& name : names) {
        EXPECT_NE(run.out.find("test " + name + " ... ok\n"), std::string::npos) << name;
    }
    EXPECT_EQ(run.err, "");
}

TEST(ReportLayout, PassingTersePrintsADotPerScenarioOnOneLine) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--format", "terse"});
    EXPECT_EQ(run.exit_code, 0);
    const std::size_t count = e2e::scenario_names().size();
    // With nine scenarios this part of the pattern reads \.{9}: nine dots with no line break
    // between them.
    EXPECT_TRUE(std::regex_match(run.out, std::regex(running(count) + "\\.{" +
                                                     std::to_string(count) + "}" + summary(count))))
        << run.out;
}

TEST(ReportLayout, SerialRunReportsInRegistryOrder) {
    e2e::install(e2e::conforming_tool(), e2e::conforming_golden());
    const e2e::suite_env env;
    const e2e::suite_run run = env.run({}, {"--test-threads", "1"});
    const auto names = e2e::scenario_names();
    std::string expected = running(names.size());
    // The names go into the pattern unescaped, which holds as long as they contain no regex
    // metacharacters.
    for (const auto& name : names) expected += "test " + name + " \\.\\.\\. ok\n";
    EXPECT_TRUE(std::regex_match(run.out, std::regex(expected + summary(names.size())))) << run.out;
}

}  // namespace
