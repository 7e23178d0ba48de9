// What a case's outputs go through before comparison: the built-in
// placeholders (the longest path wins) and the redactions, line by line, with
// the bound that keeps a pattern from taking more than linear time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden/replacements.hpp"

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
// would take quadratic time on a long line if each search looked again: the
// searches of one line do not, and the pattern redacts within its bound.
TEST(Replacements, APatternThatLooksToTheEndOfTheLineForALongerMatchRedacts) {
    text_replacements rules;
    rules.add_pattern(compiled("a|a.*b"), "A");
    std::string expected;
    for (int i = 0; i < 200'000; ++i) expected += "[A]";
    EXPECT_EQ(rules.apply(std::string(200'000, 'a')), expected);
    EXPECT_EQ(rules.apply("ab a"), "[A] [A]");
}

// A pattern with thousands of ways alive at every byte needs more work than its
// bound on a long line: it fails, naming itself and the bound.
TEST(Replacements, APatternThatNeedsMoreWorkThanItsBoundFails) {
    text_replacements rules;
    rules.add_pattern(compiled("(.{1,100}){32}x"), "X");
    const std::size_t size = 200'000;
    const std::string bound =
        std::to_string(text_replacements::work_factor * size + text_replacements::work_floor);
    try {
        rules.apply(std::string(size, 'a'));
        ADD_FAILURE() << "the redaction did not fail";
    } catch (const golden::replacement_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the pattern '(.{1,100}){32}x' of [X] took more than " + bound +
                      " steps (positions times ways through the pattern) on a text of 200000 "
                      "bytes");
    }
    // The same pattern on a short text is fine.
    EXPECT_EQ(rules.apply(std::string(40, 'a') + "x!"), "[X]!");
}

}  // namespace
