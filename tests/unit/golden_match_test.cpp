// Golden texts with wildcards: "[..]" within a line, "..." for any lines; what
// matches, the golden text as a diff shows it, and the text re-recording writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/golden_match.hpp"

namespace {

// The label becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct match_case {
    const char* label;
    std::string golden;
    std::string actual;
    bool matches;
};

// In PiecesMustNotOverlap the piece "ab" uses up the first two bytes of "aba", and the "a" that is
// left cannot hold "ba". In DotsAtTheEnd the dots also take a last line without a line feed,
// though elsewhere a missing line feed is a difference. In DotsAreAWholeLineOnly the three dots
// follow other text on their line and so are plain characters.
std::vector<match_case> match_cases() {
    return {
        {"ExactText", "a\nb\n", "a\nb\n", true},
        {"ExactTextDiffers", "a\nb\n", "a\nc\n", false},
        {"WildcardWithinALine", "took [..] ms\n", "took 17 ms\n", true},
        {"WildcardMatchesNothing", "took [..]ms\n", "took ms\n", true},
        {"WildcardAtLineStart", "[..] done\n", "12:00 done\n", true},
        {"WildcardAtLineEnd", "id: [..]\n", "id: 4f2a\n", true},
        {"WildcardIsTheWholeLine", "[..]\n", "anything at all\n", true},
        {"WildcardNeverTakesALineFeed", "a[..]b\n", "a\nb\n", false},
        {"SeveralWildcardsInOrder", "[..]-[..]-[..]\n", "1-2-3\n", true},
        {"PiecesMustNotOverlap", "ab[..]ba\n", "aba\n", false},
        {"PieceBetweenWildcardsMissing", "[..]x[..]\n", "abc\n", false},
        {"TextAroundTheWildcardMustStand", "id: [..]!\n", "id: 4f2a\n", false},
        {"DotsForNoLines", "a\n...\nb\n", "a\nb\n", true},
        {"DotsForManyLines", "a\n...\nb\n", "a\n1\n2\n3\nb\n", true},
        {"DotsAtTheStart", "...\nend\n", "1\n2\nend\n", true},
        {"DotsAtTheEnd", "start\n...\n", "start\n1\n2", true},
        {"DotsAlone", "...\n", "", true},
        {"DotsAroundAMiddleLine", "...\nmid [..]\n...\n", "x\nmid 1\ny\nmid 2\n", true},
        {"DotsDoNotReorder", "b\n...\na\n", "a\nx\nb\n", false},
        {"LineAfterDotsNoLongerThere", "a\n...\nz\n", "a\n1\n2\n", false},
        {"LastLineWithoutFeedDiffers", "a\n", "a", false},
        {"LastLineWithoutFeedMatches", "a[..]", "abc", true},
        {"DotsAreAWholeLineOnly", "a...\n", "abc\n", false},
        {"EmptyAgainstText", "", "x\n", false},
    };
}

class Wildcards : public ::testing::TestWithParam<match_case> {};

// Both checks run for every row. The second matters most where the golden text does not match:
// re-recording may keep wildcards from it, but only in ways that fit the new output.
TEST_P(Wildcards, MatchOrFailAsWritten) {
    const match_case& c = GetParam();
    EXPECT_EQ(golden::text_matches(c.golden, c.actual), c.matches);
    // What re-recording writes always matches what it was recorded from.
    EXPECT_TRUE(golden::text_matches(golden::golden_rerecorded(c.golden, c.actual), c.actual));
}

INSTANTIATE_TEST_SUITE_P(Texts, Wildcards, ::testing::ValuesIn(match_cases()),
                         [](const auto& info) { return info.param.label; });

// One pair of inputs with two results: the golden side for the diff, and the text that replaces
// the golden file.
struct resolve_case {
    const char* label;
    std::string golden;
    std::string actual;
    std::string as_matched;  // what the diff shows as the golden side
    std::string rerecorded;
};

std::vector<resolve_case> resolve_cases() {
    return {
        {"MatchedWildcardLineTakesTheActualText", "at [..]\nold\n", "at 12:00\nnew\n",
         "at 12:00\nold\n", "at [..]\nnew\n"},
        {"DotsTakeTheLinesOfTheirChange", "a\n...\nb\nold\n", "a\n1\n2\nb\nnew\n",
         "a\n1\n2\nb\nold\n", "a\n...\nb\nnew\n"},
        {"DotsForNoLinesVanish", "a\n...\nb\nold\n", "a\nb\nnew\n", "a\nb\nold\n",
         "a\n...\nb\nnew\n"},
        {"InsertedLineBeforeAWildcardLine", "a\nt=[..]\n", "a\nNEW\nt=5\n", "a\nt=5\n",
         "a\nNEW\nt=[..]\n"},
        {"LinesAroundDotsThatChangedAreRewrittenAroundThem", "first\nstart\n...\nfinish [..]\n",
         "begin\nstart\n1\n2\nend 12:00\n", "first\nstart\n1\n2\nfinish [..]\n",
         "begin\nstart\n...\nend 12:00\n"},
        {"LastLineWithoutFeedStaysLast", "a\n...\n", "a", "a\n", "...\n"},
        {"NoWildcardsRerecordsTheActualText", "a\nb\n", "a\nc\nd", "a\nb\n", "a\nc\nd"},
    };
}

class Resolving : public ::testing::TestWithParam<resolve_case> {};

// The two functions go opposite ways. The first fills matched wildcards with actual text and
// leaves unmatched golden lines alone; the second keeps matched golden lines with their wildcards
// and takes the actual text for the rest.
TEST_P(Resolving, ShowsOnlyLinesThatDoNotMatchAndKeepsThoseThatDo) {
    const resolve_case& c = GetParam();
    EXPECT_EQ(golden::golden_as_matched(c.golden, c.actual), c.as_matched);
    EXPECT_EQ(golden::golden_rerecorded(c.golden, c.actual), c.rerecorded);
}

INSTANTIATE_TEST_SUITE_P(Texts, Resolving, ::testing::ValuesIn(resolve_cases()),
                         [](const auto& info) { return info.param.label; });

// A line that nearly matches at every place and a golden run that nearly
// matches at every line: a backtracking matcher would not finish within the
// test's time limit on either (bench/ measures the time).
TEST(Wildcards, HostileInputsOfAMegabyteAreDecided) {
    // The pattern asks for 500 separate runs of "aaa" and then a "b" at the end. The line has room
    // for the runs in a vast number of places but holds no "b", so trying each placement would be
    // hopeless.
    const std::string long_line(1'000'000, 'a');
    std::string pattern;
    for (int i = 0; i < 500; ++i) pattern += "[..]" + std::string(3, 'a');
    pattern += "[..]b";
    EXPECT_FALSE(golden::line_matches(pattern, long_line));
    // The same pattern must match once the "b" is there, which shows that the refusal above is a
    // decision and not a matcher giving up on size.
    EXPECT_TRUE(golden::line_matches(pattern, long_line + "b"));
    std::string many_lines;
    for (int i = 0; i < 100'000; ++i) many_lines += "a\n";
    // The line "a" can be found after the first dots at each of 100,000 lines, while "b" is at
    // none of them.
    EXPECT_FALSE(golden::text_matches("...\na\n...\nb\n", many_lines));
}

}  // namespace
