// The redaction patterns: what each piece of the syntax matches, the leftmost
// longest match, the errors of patterns that do not compile, inputs that make
// a backtracking engine take ages, and the searches of one line one after
// another: what they find and the work they take.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "golden/pattern.hpp"

namespace {

using golden::pattern;
using golden::pattern_error;

pattern compiled(const std::string& text) {
    golden::compiled_pattern result = pattern::compile(text);
    if (const auto* error = std::get_if<pattern_error>(&result)) {
        ADD_FAILURE() << text << ": " << error->reason;
        return std::get<pattern>(pattern::compile("x"));
    }
    return std::get<pattern>(std::move(result));
}

struct search_case {
    const char* label;
    std::string pattern;
    std::string text;
    std::optional<std::pair<std::size_t, std::size_t>> found;  // [start, end)
};

std::vector<search_case> search_cases() {
    using span = std::pair<std::size_t, std::size_t>;
    return {
        {"Literal", "abc", "xxabcxx", span{2, 5}},
        {"LiteralAbsent", "abd", "xxabcxx", std::nullopt},
        {"AnyByte", "a.c", "abc", span{0, 3}},
        {"ClassAndRange", "[0-9a-f]+", "ID=4f2a;", span{3, 7}},
        {"NegatedClass", "[^ ]+", "  word  ", span{2, 6}},
        {"ClosingBracketFirstInClass", "[]x]+", "a]x]b", span{1, 4}},
        {"DashAtTheEndOfAClass", "[a-]+", "b-a-c", span{1, 4}},
        {"DigitWordSpace", "\\d+\\s\\w+", "at 12 noon", span{3, 10}},
        {"NegatedEscapes", "\\D\\W\\S", "1a!x", span{1, 4}},
        {"EscapedPunctuation", "\\.\\[\\*", "a.[*b", span{1, 4}},
        {"EscapeInClass", "[\\d.]+", "v1.25x", span{1, 5}},
        {"LineStart", "^ab", "abab", span{0, 2}},
        {"LineStartOnlyThere", "^b", "ab", std::nullopt},
        {"LineEnd", "ab$", "abab", span{2, 4}},
        {"Alternation", "cat|category", "a category", span{2, 10}},
        {"GroupRepeated", "(ab)+", "xabababy", span{1, 7}},
        {"Optional", "colou?r", "color", span{0, 5}},
        {"ExactBound", "\\d{4}", "12 12345", span{3, 7}},
        {"RangeBound", "a{2,3}", "aaaa", span{0, 3}},
        {"OpenBound", "a{2,}", "a aaaaa", span{2, 7}},
        {"LeftmostBeatsLonger", "b|abcd", "xabcd", span{1, 5}},
        {"LongestAtTheLeftmostStart", "a|ab|abc", "abcd", span{0, 3}},
        {"StarMayTakeNothingInside", "x(y*)z", "xz", span{0, 2}},
        {"TimeOfDay", "\\d\\d:\\d\\d:\\d\\d", "at 09:41:07 UTC", span{3, 11}},
        {"LineStartInAnAlternativeHoldsOnlyThere", "^b|c", "abc", span{2, 3}},
        {"LineStartInAnAlternativeAtTheStart", "^b|c", "bc", span{0, 1}},
        {"LineEndInAnAlternative", "a$|b", "aab", span{2, 3}},
        {"MatchOnTheLastByte", "[xy]z?", "aaay", span{3, 4}},
    };
}

class PatternSearch : public ::testing::TestWithParam<search_case> {};

TEST_P(PatternSearch, FindsTheLeftmostLongestMatch) {
    const search_case& c = GetParam();
    const pattern p = compiled(c.pattern);
    const auto found = p.search(c.text, 0);
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (found) {
        EXPECT_EQ(std::make_pair(found->start, found->end), *c.found);
    }
}

INSTANTIATE_TEST_SUITE_P(Syntax, PatternSearch, ::testing::ValuesIn(search_cases()),
                         [](const auto& info) { return info.param.label; });

struct error_case {
    const char* label;
    std::string pattern;
    std::size_t offset;
    std::string reason;
};

class PatternError : public ::testing::TestWithParam<error_case> {};

TEST_P(PatternError, IsAValueWithOffsetAndReason) {
    const error_case& c = GetParam();
    const golden::compiled_pattern result = pattern::compile(c.pattern);
    const auto* error = std::get_if<pattern_error>(&result);
    ASSERT_NE(error, nullptr) << c.pattern;
    EXPECT_EQ(error->offset, c.offset);
    EXPECT_EQ(error->reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, PatternError,
    ::testing::ValuesIn(std::vector<error_case>{
        {"Empty", "", 0, "the pattern is empty"},
        {"UnclosedGroup", "a(b", 1, "the group is not closed"},
        {"LoneClosingParenthesis", "ab)", 2, "')' without a group to close"},
        {"UnclosedClass", "[ab", 0, "the class '[' is not closed"},
        {"NothingToRepeat", "*a", 0, "nothing to repeat before '*'"},
        {"RepeatOfARepeat", "a**", 2, "a repetition follows a repetition"},
        {"UnknownEscape", "a\\q", 1, "unknown escape '\\q'"},
        {"TrailingBackslash", "a\\", 1, "the pattern ends with a lone '\\'"},
        {"BackwardRange", "[z-a]", 1, "a range's end comes before its start"},
        {"BadBound", "a{x}", 1, "'{' starts a bound {m}, {m,} or {m,n}"},
        {"BoundTooLarge", "a{101}", 1, "a bound is at most 100"},
        {"BoundReversed", "a{3,2}", 1, "a bound {m,n} needs m <= n"},
        {"RepeatedAnchor", "^*", 0, "'^' and '$' cannot be repeated"},
        {"TooDeep", std::string(33, '(') + "a" + std::string(33, ')'), 32,
         "groups nested deeper than 32"},
        {"TooManyStepsWrittenOut", "((a{100}){100}){100}", 0,
         "the pattern takes more than 10000 steps with its repetitions written out"},
        {"TooLong", std::string(1001, 'a'), 1000, "the pattern is longer than 1000 bytes"},
    }),
    [](const auto& info) { return info.param.label; });

struct successive_case {
    const char* label;
    std::string pattern;
    std::string line;
    std::vector<std::string> matches;  // each search from the end of the one before
};

class SuccessiveSearches : public ::testing::TestWithParam<successive_case> {};

// What one searcher learns from a search of a line never changes what the next
// ones find: the same as a search of its own from the same place.
TEST_P(SuccessiveSearches, FindWhatSearchesOfTheirOwnFind) {
    const successive_case& c = GetParam();
    const pattern p = compiled(c.pattern);
    golden::pattern_searcher searcher(p);
    searcher.start(c.line);
    std::vector<std::string> found;
    for (std::size_t from = 0; from <= c.line.size();) {
        const auto match = searcher.search(from);
        const auto alone = p.search(c.line, from);
        ASSERT_EQ(match.has_value(), alone.has_value()) << "from " << from;
        if (!match) break;
        EXPECT_EQ(std::make_pair(match->start, match->end),
                  std::make_pair(alone->start, alone->end))
            << "from " << from;
        found.push_back(c.line.substr(match->start, match->end - match->start));
        from = std::max(match->end, match->start + 1);
    }
    EXPECT_EQ(found, c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SuccessiveSearches,
    ::testing::ValuesIn(std::vector<successive_case>{
        {"UnclosedParenthesesAfterClosedOnes",
         "\\w+( \\([^)]*\\))?",
         "f (a b (c d) e (g h (i",
         {"f (a b (c d)", "e", "g", "h", "i"}},
        {"LookingForATerminatorThatNeverComes", "a|a.*b", "aaaa", {"a", "a", "a", "a"}},
        {"ATerminatorAfterLookingInVain", "a|a[^;]*b", "aa;aab", {"a", "a", "aab"}},
        {"EveryOtherPosition", "a|a(..)*b", "aaaaaab", {"a", "aaaaab"}},
        {"EveryOtherPositionInVain", "a|a(..)*b", "aaaaa", {"a", "a", "a", "a", "a"}},
        {"AnEarlierStartMatchesLater", "b[^x]*|ab[^x]*cd", "abcd bxcd", {"abcd", "b"}},
        {"AnchoredMatchesOfOneLine", "^a|a$|b", "aba ba", {"a", "b", "b", "a"}},
    }),
    [](const auto& info) { return info.param.label; });

// A line of "word (x " whose every word's search looks to the end of the line
// for a ')' that never comes: the searches after the first do not look again,
// so the work of all of them stays a small multiple of the line, not the
// square of the number of words.
TEST(SuccessiveSearches, LookingPastMatchesIsNotRepeated) {
    std::string line;
    for (int i = 0; i < 2000; ++i) line += "word (x ";
    const pattern p = compiled("\\w+( \\([^)]*\\))?");
    golden::pattern_searcher searcher(p);
    searcher.start(line);
    std::size_t matches = 0;
    for (std::size_t from = 0; const auto match = searcher.search(from);) {
        ++matches;
        from = match->end;
    }
    EXPECT_EQ(matches, 4000u);
    EXPECT_LE(searcher.work(), 16 * line.size());
    EXPECT_LE(searcher.positions(), 4 * line.size());
}

// Thousands of ways through the pattern alive at every byte: the search stops
// once its work passes the limit, at the position where it does.
TEST(SuccessiveSearches, AWorkLimitStopsASearch) {
    const std::string line(100'000, 'a');
    const pattern p = compiled("(.{1,100}){32}x");
    constexpr std::size_t limit = 1'000'000;
    golden::pattern_searcher searcher(p, limit);
    searcher.start(line);
    EXPECT_THROW(searcher.search(0), golden::pattern_work_exceeded);
    EXPECT_GT(searcher.work(), limit);
    EXPECT_LT(searcher.work(), limit + 2 * golden::pattern::max_steps);
    EXPECT_LT(searcher.positions(), line.size() / 10);
    // Without a limit it ends, finding nothing.
    EXPECT_FALSE(p.search(std::string(2'000, 'a'), 0).has_value());
}

// Patterns that take a backtracking engine exponential time, or recursion as
// deep as the text, on a megabyte: decided here in one pass each.
TEST(PatternSearch, HostilePatternsOnAMegabyteAreDecided) {
    const std::string text(1'000'000, 'a');
    EXPECT_FALSE(compiled("(a*)*b").search(text, 0).has_value());
    EXPECT_FALSE(compiled("(a|aa)+$x").search(text, 0).has_value());
    EXPECT_TRUE(compiled("(a|a)*").matches(text));
    EXPECT_TRUE(compiled("(a?){50}a{50}").matches(std::string(50, 'a')));
}

}  // namespace
