// The registry: the nine scenarios in ascending name order, then the case files,
// with every attribute, and positions that name each scenario function in the
// suite's source file or the start of each case file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "golden_rook.hpp"

namespace {

// Reads the source at run time, so the test needs the source tree beside it. A file that cannot be
// opened gives no lines, which the caller has to check for.
std::vector<std::string> source_lines() {
    std::ifstream in(golden::project_root() / "tests/golden_rook.cpp");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The names of the case files in the project's cases folder, in name order.
std::vector<std::string> case_names() {
    std::vector<std::string> names;
    const auto dir = golden::golden_dir() / "cases";
    // Iterating over a missing folder would throw; a project without case files simply has no
    // names.
    if (!std::filesystem::exists(dir)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".case") names.push_back(entry.path().stem().native());
    }
    // Directory iteration has no defined order, so the names are sorted to compare with the
    // registry.
    std::sort(names.begin(), names.end());
    return names;
}

// Anything that does not come from the suite's own source file counts as a case.
bool is_case(const runner::test_entry& entry) {
    return entry.desc.source_path != "tests/golden_rook.cpp";
}

TEST(Registry, HoldsTheNineScenariosInAscendingNameOrderThenTheCases) {
    const runner::test_registry registry = golden_registry();
    std::vector<std::string> names;
    for (const auto& entry : registry) names.push_back(entry.desc.name);
    std::vector<std::string> expected{
        "golden_cleanup_session_empty",
        "golden_deliver",
        "golden_deliver_no_target",
        "golden_list_empty",
        "golden_session_resume_empty",
        "golden_setup",
        "golden_stop_all",
        "golden_stop_nonexistent",
        "golden_unknown_cmd",
    };
    // The cases are appended, not merged in: a case named "alpha" is expected as golden_alpha
    // after golden_unknown_cmd, although it sorts before it. A new case file therefore needs no
    // change here, but a new scenario does.
    for (const auto& name : case_names()) expected.push_back("golden_" + name);
    EXPECT_EQ(names, expected);
}

TEST(Registry, EveryEntryIsAPlainIntegrationTestOfItsSource) {
    for (const auto& entry : golden_registry()) {
        SCOPED_TRACE(entry.desc.name);
        EXPECT_FALSE(entry.desc.ignore);
        EXPECT_FALSE(entry.desc.ignore_message.has_value());
        if (is_case(entry)) {
            // Dropping the seven characters of "golden_" gives back the file's stem: golden_alpha
            // belongs to cases/alpha.case.
            EXPECT_EQ(entry.desc.source_path,
                      "tests/golden/rook/cases/" + entry.desc.name.substr(7) + ".case");
        }
        // None of the entries is registered as a test that is meant to fail.
        EXPECT_EQ(entry.desc.expected.what, runner::expected_failure::kind::none);
        EXPECT_FALSE(entry.desc.compile_only);
        EXPECT_FALSE(entry.desc.must_not_compile);
        EXPECT_EQ(entry.desc.kind, runner::test_kind::integration);
        EXPECT_TRUE(static_cast<bool>(entry.run));
    }
}

TEST(Registry, PositionsNameEachScenarioFunctionInTheSourceFile) {
    const std::vector<std::string> lines = source_lines();
    // Without this an unreadable source file would show up below as a misleading error about line
    // numbers.
    ASSERT_FALSE(lines.empty());
    for (const auto& entry : golden_registry()) {
        if (is_case(entry)) continue;
        const auto& d = entry.desc;
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.end_line, d.start_line);
        // Columns count from 1 and the end is exclusive. In "void golden_setup(" the name starts
        // at column 6 and is 12 characters long, so end_col is 18.
        EXPECT_EQ(d.end_col, d.start_col + d.name.size());
        // The bounds are checked first because the positions are turned into indexes by
        // subtracting 1: a line of 0 would wrap around to a huge index.
        ASSERT_GE(d.start_line, 1u);
        ASSERT_LE(d.start_line, lines.size());
        const std::string& line = lines[d.start_line - 1];
        ASSERT_GE(d.start_col, 1u);
        // The definition itself: "void <name>(scenario_checks& check) {" with the
        // name at start_col.
        EXPECT_EQ(line.substr(d.start_col - 1, d.end_col - d.start_col), d.name) << line;
        // The whole line is compared, so a scenario definition must stay on one line with exactly
        // this spacing and parameter name.
        EXPECT_EQ(line, "void " + d.name + "(scenario_checks& check) {");
    }
}

TEST(Registry, CasesArePositionedAtTheStartOfTheirFile) {
    for (const auto& entry : golden_registry()) {
        if (!is_case(entry)) continue;
        SCOPED_TRACE(entry.desc.name);
        EXPECT_EQ(entry.desc.start_line, 1u);
        EXPECT_EQ(entry.desc.start_col, 1u);
        // The recorded path is relative to the project root and must lead to a file that exists.
        EXPECT_TRUE(
            std::filesystem::is_regular_file(golden::project_root() / entry.desc.source_path));
    }
}

}  // namespace
