// What a case's outputs go through before comparison: the built-in
// placeholders (the longest path wins) and the redactions, line by line, with
// the bound that keeps a pattern from taking more than linear time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/replacements.hpp"

namespace {

using golden::pattern;
using golden::text_replacements;

pattern compiled(const std::string& text) {
    return std::get<pattern>(pattern::compile(text));
}

text_replacements builtins() {
    text_replacements rules;
    rules.add_value("/work/p", "ROOT");
    rules.add_value("/work/p/target/debug/rook.exe", "ROOK");
    rules.add_value("/tmp/.tmpAb12", "HOME");
    return rules;
}

struct replace_case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> patterns;  // pattern, name
    std::string text;
    std::string replaced;
};

class Replacements : public ::testing::TestWithParam<replace_case> {};

TEST_P(Replacements, ReplaceAsWritten) {
    const replace_case& c = GetParam();
    text_replacements rules = builtins();
    for (const auto& [p, name] : c.patterns) rules.add_pattern(compiled(p), name);
    EXPECT_EQ(rules.apply(c.text), c.replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Replacements,
    ::testing::ValuesIn(std::vector<replace_case>{
        {"LongestPathWins",
         {},
         "run /work/p/target/debug/rook.exe in /work/p/x\n",
         "run [ROOK] in [ROOT]/x\n"},
        {"HomeEverywhere", {}, "/tmp/.tmpAb12/a /tmp/.tmpAb12", "[HOME]/a [HOME]"},
        {"EveryMatchOfAPattern",
         {{"\\d\\d:\\d\\d", "TIME"}},
         "at 09:41, then 10:02\nand 11:30",
         "at [TIME], then [TIME]\nand [TIME]"},
        {"PatternsAfterThePlaceholdersInOrder",
         {{"\\d+", "N"}, {"N\\]-\\[", "X"}},
         "/tmp/.tmpAb12/12-34\n",
         "[HOME]/[[X]N]\n"},
        {"AnchorsAreLineBounds",
         {{"^id \\w+$", "LINE"}},
         "id a\nid b c\nid c\n",
         "[LINE]\nid b c\n[LINE]\n"},
        {"APatternNeverTakesALineFeed", {{"a[^x]*", "A"}}, "ab\nab\n", "[A]\n[A]\n"},
    }),
    [](const auto& info) { return info.param.label; });

// A pattern whose every search looks to the end of the line for a longer match
// would take quadratic time on a long line: it fails instead.
TEST(Replacements, APatternThatNeedsMoreThanLinearWorkFails) {
    text_replacements rules;
    rules.add_pattern(compiled("a|a.*b"), "A");
    EXPECT_THROW(rules.apply(std::string(200'000, 'a')), golden::replacement_error);
    // The same pattern on text where its searches end early is fine.
    EXPECT_EQ(rules.apply("ab a"), "[A] [A]");
}

}  // namespace
