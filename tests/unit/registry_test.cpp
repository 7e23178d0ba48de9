// The registry: the nine scenarios in ascending name order, with every attribute,
// and positions that name each scenario function in the suite's source file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "golden_rook.hpp"

namespace {

std::vector<std::string> source_lines() {
    std::ifstream in(golden::project_root() / "tests/golden_rook.cpp");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Registry, HoldsTheNineScenariosInAscendingNameOrder) {
    const runner::test_registry registry = golden_registry();
    std::vector<std::string> names;
    for (const auto& entry : registry) names.push_back(entry.desc.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "golden_cleanup_session_empty",
                         "golden_deliver",
                         "golden_deliver_no_target",
                         "golden_list_empty",
                         "golden_session_resume_empty",
                         "golden_setup",
                         "golden_stop_all",
                         "golden_stop_nonexistent",
                         "golden_unknown_cmd",
                     }));
}

TEST(Registry, EveryEntryIsAPlainIntegrationTestOfTheSuiteSource) {
    for (const auto& entry : golden_registry()) {
        SCOPED_TRACE(entry.desc.name);
        EXPECT_FALSE(entry.desc.ignore);
        EXPECT_FALSE(entry.desc.ignore_message.has_value());
        EXPECT_EQ(entry.desc.source_path, "tests/golden_rook.cpp");
        EXPECT_EQ(entry.desc.expected.what, runner::expected_failure::kind::none);
        EXPECT_FALSE(entry.desc.compile_only);
        EXPECT_FALSE(entry.desc.must_not_compile);
        EXPECT_EQ(entry.desc.kind, runner::test_kind::integration);
        EXPECT_TRUE(static_cast<bool>(entry.run));
    }
}

TEST(Registry, PositionsNameEachScenarioFunctionInTheSourceFile) {
    const std::vector<std::string> lines = source_lines();
    ASSERT_FALSE(lines.empty());
    for (const auto& entry : golden_registry()) {
        const auto& d = entry.desc;
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.end_line, d.start_line);
        EXPECT_EQ(d.end_col, d.start_col + d.name.size());
        ASSERT_GE(d.start_line, 1u);
        ASSERT_LE(d.start_line, lines.size());
        const std::string& line = lines[d.start_line - 1];
        ASSERT_GE(d.start_col, 1u);
        // The definition itself: "void <name>() {" with the name at start_col.
        EXPECT_EQ(line.substr(d.start_col - 1, d.end_col - d.start_col), d.name) << line;
        EXPECT_EQ(line, "void " + d.name + "() {");
    }
}

}  // namespace
