// Golden texts with wildcards: "[..]" within a line, "..." for any lines, and
// literal lines; what matches, the golden text as a diff shows it, and the text
// re-recording writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_match.hpp"

namespace {

struct match_case {
    // The label becomes part of the test's name, so it must be unique within its table and may
    // hold only letters, digits and underscores, or GoogleTest rejects it.
    const char* label;
    std::string golden;
    std::string actual;
    bool matches;
};

// Text around a wildcard has to stand in full: "ab[..]ba" needs at least four characters, so "aba"
// fails. The line feed belongs to its line, which is why "a\n" does not match "a", yet a closing
// "..." also takes a last line without a feed. A carriage return counts too, but "...\r" still
// stands for any lines. The mark " (literal)" is taken off once before comparing, so output that
// itself ends in the mark needs it twice.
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
        {"CrlfWildcardBeforeTheCarriageReturn", "took [..] ms\r\n", "took 5 ms\r\n", true},
        {"CrlfDotsForManyLines", "a\r\n...\r\nb\r\n", "a\r\n1\r\n2\r\nb\r\n", true},
        {"CrlfDotsAtTheEndWithoutFeed", "a\r\n...\r", "a\r\n1\r\n", true},
        {"LiteralLineHoldsNoWildcard", "size [..] MB (literal)\n", "size 12 MB\n", false},
        {"LiteralLineMatchesItsText", "size [..] MB (literal)\n", "size [..] MB\n", true},
        {"LiteralDotsStandForNoOtherLine", "a\n... (literal)\nb\n", "a\nERROR: disk full\nb\n",
         false},
        {"LiteralDotsMatchDots", "a\n... (literal)\nb\n", "a\n...\nb\n", true},
        {"LiteralLineIsNotItsOwnText", "ok (literal)\n", "ok (literal)\n", false},
        {"LiteralMarkOfTheOutputsOwn", "ok (literal) (literal)\n", "ok (literal)\n", true},
        {"LiteralMarkOnlyAtTheEnd", "a (literal) [..]\n", "a (literal) b\n", true},
        {"LiteralLineKeepsItsCarriageReturn", "x [..] (literal)\r\n", "x [..]\r\n", true},
        {"LiteralLineWithoutTheCarriageReturn", "x [..] (literal)\r\n", "x [..]\n", false},
        {"LiteralLastLineWithoutFeed", "[..] (literal)", "[..]", true},
    };
}

class Wildcards : public ::testing::TestWithParam<match_case> {};

TEST_P(Wildcards, MatchOrFailAsWritten) {
    const match_case& c = GetParam();
    // A false case matters as much as a true one: a matcher that accepted too much would let
    // changed output pass unnoticed.
    EXPECT_EQ(golden::text_matches(c.golden, c.actual), c.matches);
    // What re-recording writes always matches what it was recorded from.
    EXPECT_TRUE(golden::text_matches(golden::golden_rerecorded(c.golden, c.actual), c.actual));
    // The 0 makes the lines be paired in linear space from the first edit on, so the rule is
    // checked for both ways of pairing.
    EXPECT_TRUE(golden::text_matches(golden::golden_rerecorded(c.golden, c.actual, 0), c.actual));
}

// The lambda puts the label in place of a running number, giving names such as
// Texts/Wildcards.MatchOrFailAsWritten/ExactText.
INSTANTIATE_TEST_SUITE_P(Texts, Wildcards, ::testing::ValuesIn(match_cases()),
                         [](const auto& info) { return info.param.label; });

// The two results go in opposite directions. With golden "at [..]", "old" and actual "at 12:00",
// "new", as_matched fills the wildcard but keeps "old", so a diff shows only the real change;
// rerecorded keeps the wildcard but takes "new".
struct resolve_case {
    const char* label;
    std::string golden;
    std::string actual;
    std::string as_matched;  // what the diff shows as the golden side
    std::string rerecorded;
};

// Dots that stand for no lines vanish from the diff's side but stay in the re-recorded text. In
// LastLineWithoutFeedStaysLast the actual "a" has no feed; written before the dots it would join
// them as "a...", an ordinary line. The result is therefore the dots line alone, which matches
// "a".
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

// Each case has one expected answer for both ways of pairing lines, so the choice between them
// must never show in the result. The large table further down runs through this same test.
TEST_P(Resolving, ShowsOnlyLinesThatDoNotMatchAndKeepsThoseThatDo) {
    const resolve_case& c = GetParam();
    EXPECT_EQ(golden::golden_as_matched(c.golden, c.actual), c.as_matched);
    EXPECT_EQ(golden::golden_rerecorded(c.golden, c.actual), c.rerecorded);
    // The same when the lines are paired in linear space from the first edit on.
    EXPECT_EQ(golden::golden_as_matched(c.golden, c.actual, 0), c.as_matched);
    EXPECT_EQ(golden::golden_rerecorded(c.golden, c.actual, 0), c.rerecorded);
}

INSTANTIATE_TEST_SUITE_P(Texts, Resolving, ::testing::ValuesIn(resolve_cases()),
                         [](const auto& info) { return info.param.label; });

// An output with its placeholders put in (text) and as the tool wrote it (raw):
// literal lines are compared with the raw lines, all others with the text.
struct output_case {
    const char* label;
    std::string golden;
    std::string text;
    // Text and raw differ where a placeholder was put in: text "home [HOME]" comes from raw "home
    // /h". A golden line marked literal must therefore fail against it, because the tool never
    // printed the placeholder itself.
    std::string raw;
    bool matches;
};

class AgainstTheRawOutput : public ::testing::TestWithParam<output_case> {};

TEST_P(AgainstTheRawOutput, LiteralLinesSeeTheOutputAsWritten) {
    const output_case& c = GetParam();
    EXPECT_EQ(golden::text_matches(c.golden, golden::output_text{c.text, c.raw}), c.matches);
}

// In the last case raw has two lines and text only one, so no raw line can be assigned to a text
// line. The literal line is then compared with the text instead, and "a [HOME]" matches.
INSTANTIATE_TEST_SUITE_P(
    Texts, AgainstTheRawOutput,
    ::testing::ValuesIn(std::vector<output_case>{
        {"PlaceholderMatchesTheReplacedPath", "home [HOME]\n", "home [HOME]\n", "home /h\n", true},
        {"LiteralPlaceholderIsNotTheReplacedPath", "home [HOME] (literal)\n", "home [HOME]\n",
         "home /h\n", false},
        {"LiteralPlaceholderIsTheTextAsPrinted", "home [HOME] (literal)\n", "home [HOME]\n",
         "home [HOME]\n", true},
        {"LiteralLineBesideAPlaceholderLine", "at [HOME]\n[..] (literal)\n", "at [HOME]\n[..]\n",
         "at /h\n[..]\n", true},
        {"TextServesWhenTheLinesDiffer", "a [HOME] (literal)\n", "a [HOME]\n", "a /h\nx\n", true},
    }),
    [](const auto& info) { return info.param.label; });

struct recording_case {
    const char* label;
    std::string golden;  // empty: the golden file is created
    std::string text;
    std::string raw;
    std::string recorded;
};

class Recording : public ::testing::TestWithParam<recording_case> {};

TEST_P(Recording, WritesOutputThatReadsAsGoldenSyntaxLiterally) {
    const recording_case& c = GetParam();
    // The third member lists the placeholders that count as golden syntax for this output. "[ID]"
    // is not among them, so a line holding it is recorded without a mark.
    const golden::output_text output{c.text, c.raw, {"[HOME]", "[ROOK]", "[ROOT]", "[TIME]"}};
    const std::string recorded = golden::golden_rerecorded(c.golden, output);
    // The exact comparison is needed beside the match below: a recorded "..." or "[..]" without
    // its mark would still match this output, but would accept other output as well.
    EXPECT_EQ(recorded, c.recorded);
    EXPECT_TRUE(golden::text_matches(recorded, output)) << recorded;
}

// In the first case "home [HOME]" stays unmarked because raw has "/h" there, while "saved [HOME]"
// is the same in both, so the tool printed it and it gets the mark. The mark goes before a
// carriage return, which must stay last in its line. In LinesAroundDots only the replaced outer
// lines are marked; 1 and 2 stay covered by the kept dots. A wildcard that already matches is kept
// as it is, even if the output happens to be "[..]".
INSTANTIATE_TEST_SUITE_P(
    Texts, Recording,
    ::testing::ValuesIn(std::vector<recording_case>{
        {"EachKindOfSyntax", "",
         "copying\n...\nsize [..] MB\nhome [HOME]\nsaved [HOME]\nat [TIME]\nok (literal)\n",
         "copying\n...\nsize [..] MB\nhome /h\nsaved [HOME]\nat [TIME]\nok (literal)\n",
         "copying\n... (literal)\nsize [..] MB (literal)\nhome [HOME]\nsaved [HOME] (literal)\n"
         "at [TIME] (literal)\nok (literal) (literal)\n"},
        {"OnlyThePlaceholdersOfTheOutput", "", "[ID] [..x]\n", "[ID] [..x]\n", "[ID] [..x]\n"},
        {"CarriageReturnStaysLast", "", "...\r\nx [..]\r", "...\r\nx [..]\r",
         "... (literal)\r\nx [..] (literal)\r"},
        {"ReplacedLineBesideKeptOnes", "a\nt=[..]\nold\n", "a\nt=5\n[..]\n", "a\nt=5\n[..]\n",
         "a\nt=[..]\n[..] (literal)\n"},
        {"LinesAroundDots", "first\n...\nlast\n", "...\n1\n2\n[..]\n", "...\n1\n2\n[..]\n",
         "... (literal)\n...\n[..] (literal)\n"},
        {"MatchingGoldenKept", "[..]\n", "[..]\n", "[..]\n", "[..]\n"},
    }),
    [](const auto& info) { return info.param.label; });

// Numbered lines "WORD first" to "WORD last", each made by `line(i)`.
template <typename Line>
std::string numbered(int first, int last, Line line) {
    std::string text;
    // Both ends are included, so numbered(1, 3, ...) gives three lines, and a first above last
    // gives an empty text.
    for (int i = first; i <= last; ++i) text += line(std::to_string(i));
    return text;
}

// Changes of well over 1,000 edits, past the bound of the traced script.
std::vector<resolve_case> large_resolve_cases() {
    const auto line = [](const char* word) {
        // The inner lambda copies only the pointer, so the word must outlive it; the string
        // literals passed below do.
        return [word](const std::string& i) { return std::string(word) + " " + i + "\n"; };
    };
    // The first case removes 1,200 lines and adds 1,300, plus one of each at the end: 2,502 edits
    // around a single wildcard line that has to be found again 100 lines further down. In the
    // second, one "..." has to take 3,000 lines and stop before the host line. The third spreads
    // its 1,800 edits over 600 blocks, each with a kept line and a wildcard line.
    return {
        {"WildcardLineMovedByThousandsOfLines",
         numbered(1, 1200, line("old")) + "host: [..]\nold end\n",
         numbered(1, 1300, line("new")) + "host: vm\nnew end\n",
         numbered(1, 1200, line("old")) + "host: vm\nold end\n",
         numbered(1, 1300, line("new")) + "host: [..]\nnew end\n"},
        {"DotsAndAWildcardLineAmongThousandsOfChangedLines",
         "start\n...\nhost: [..]\n" + numbered(1, 1200, line("old")),
         "start\n" + numbered(1, 3000, line("any")) + "host: vm\n" + numbered(1, 1300, line("new")),
         "start\n" + numbered(1, 3000, line("any")) + "host: vm\n" + numbered(1, 1200, line("old")),
         "start\n...\nhost: [..]\n" + numbered(1, 1300, line("new"))},
        {"ManyWildcardAndKeptLinesBetweenChangedOnes",
         numbered(1, 600,
                  [](const std::string& i) { return "old " + i + "\nkept " + i + "\nx [..]\n"; }),
         numbered(1, 600,
                  [](const std::string& i) {
                      // Two new lines replace one old line, so the sides drift apart by one line
                      // per block, 600 by the end. "x [..]" fits the x line of any block, so only
                      // the numbered "kept" lines tell which block belongs to which.
                      return "new " + i + "\nnew " + i + " again\nkept " + i + "\nx " + i + "\n";
                  }),
         numbered(
             1, 600,
             [](const std::string& i) { return "old " + i + "\nkept " + i + "\nx " + i + "\n"; }),
         numbered(1, 600,
                  [](const std::string& i) {
                      return "new " + i + "\nnew " + i + " again\nkept " + i + "\nx [..]\n";
                  })},
    };
}

// This second instantiation runs the checks of Resolving on the large table; its own prefix keeps
// the test names apart from those under Texts.
INSTANTIATE_TEST_SUITE_P(LargeChanges, Resolving, ::testing::ValuesIn(large_resolve_cases()),
                         [](const auto& info) { return info.param.label; });

// A line that nearly matches at every place and a golden run that nearly
// matches at every line: a backtracking matcher would not finish within the
// test's time limit on either (bench/ measures the time).
TEST(Wildcards, HostileInputsOfAMegabyteAreDecided) {
    const std::string long_line(1'000'000, 'a');
    std::string pattern;
    for (int i = 0; i < 500; ++i) pattern += "[..]" + std::string(3, 'a');
    // The 500 pieces of "aaa" need only 1,500 of the million characters and fit almost anywhere,
    // so the closing "b" alone decides. The line has none, and adding one at its end turns the
    // result to true.
    pattern += "[..]b";
    EXPECT_FALSE(golden::line_matches(pattern, long_line));
    EXPECT_TRUE(golden::line_matches(pattern, long_line + "b"));
    std::string many_lines;
    for (int i = 0; i < 100'000; ++i) many_lines += "a\n";
    // The golden "a" fits each of the 100,000 lines and "b" fits none, so every place for the
    // first run of dots looks promising until the end.
    EXPECT_FALSE(golden::text_matches("...\na\n...\nb\n", many_lines));
}

}  // namespace
