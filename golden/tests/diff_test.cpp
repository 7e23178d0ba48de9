// The unified diff and the bounded blocks that failure texts show: exact texts
// for small pairs, and the shape of the diff for pairs of 100,000 lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "golden/diff.hpp"
#include "sanitizer_build.hpp"

namespace {

using golden::text_limits;
using golden::unified_diff;

// The label becomes the last part of the test's name, so it must be unique in the table and hold
// no spaces or punctuation.
struct diff_case {
    const char* label;
    std::string golden;
    std::string actual;
    std::string expected;  // the lines after the "--- g" and "+++ a" header
};

// Both ends are included: numbered(1, 1) is "1\n", and a last below first gives an empty text.
std::string numbered(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text += std::to_string(i) + "\n";
    return text;
}

std::vector<diff_case> diff_cases() {
    // The cut counts bytes of the line itself: 1,000 are shown under the default limits, so
    // 4,999,000 are reported as left out.
    const std::string huge(5'000'000, 'x');
    return {
        {"EmptyAgainstNonEmpty", "", "ok\n", "@@ -0,0 +1 @@\n+ok\n"},
        {"NonEmptyAgainstEmpty", "ok\n", "", "@@ -1 +0,0 @@\n-ok\n"},
        {"LastLineWithoutFeedChanged", "a\nb\nc", "a\nb\nd",
         "@@ -1,3 +1,3 @@\n a\n b\n-c\n\\ No newline at end of file\n+d\n"
         "\\ No newline at end of file\n"},
        {"FinalFeedMissing", "a\n", "a", "@@ -1 +1 @@\n-a\n+a\n\\ No newline at end of file\n"},
        {"CarriageReturnsBeforeFeeds", "a\r\nb\r\n", "a\nb\n",
         "@@ -1,2 +1,2 @@\n-a\\r\n-b\\r\n+a\n+b\n"},
        {"BytesThatAreNotUtf8AndControlBytes", "caf\xc3\xa9\tok\n", "caf\xe9\tok\x1b[0m\x7f\n",
         "@@ -1 +1 @@\n-caf\xc3\xa9\tok\n+caf\\xe9\tok\\x1b[0m\\x7f\n"},
        {"OneHugeLineWithoutFeed", "", huge,
         "@@ -0,0 +1 @@\n+" + std::string(1000, 'x') +
             " [... 4999000 more bytes]\n\\ No newline at end of file\n"},
        {"InsertionShiftsTheRest", "a\nb\nc\nd\n", "a\nx\nb\nc\nd\n",
         "@@ -1,4 +1,5 @@\n a\n+x\n b\n c\n d\n"},
        {"DistantChangesInHunksOfTheirOwn", numbered(1, 20),
         numbered(1, 1) + "two\n" + numbered(3, 17) + "eighteen\n" + numbered(19, 20),
         "@@ -1,5 +1,5 @@\n 1\n-2\n+two\n 3\n 4\n 5\n"
         "@@ -15,6 +15,6 @@\n 15\n 16\n 17\n-18\n+eighteen\n 19\n 20\n"},
        {"NearChangesShareAHunk", numbered(1, 12),
         numbered(1, 3) + "four\n" + numbered(5, 9) + "ten\n" + numbered(11, 12),
         "@@ -1,12 +1,12 @@\n 1\n 2\n 3\n-4\n+four\n 5\n 6\n 7\n 8\n 9\n-10\n+ten\n 11\n 12\n"},
    };
}

class UnifiedDiff : public ::testing::TestWithParam<diff_case> {};

TEST_P(UnifiedDiff, ShowsTheChangedLinesWithContextAndVisibleBytes) {
    const diff_case& c = GetParam();
    EXPECT_EQ(unified_diff(c.golden, c.actual, "g", "a"), "--- g\n+++ a\n" + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pairs, UnifiedDiff, ::testing::ValuesIn(diff_cases()),
                         [](const auto& info) { return info.param.label; });

// Equal texts give no file header either, even when they hold bytes or a missing last feed that a
// diff would point out.
TEST(UnifiedDiffOf, EqualTextsIsEmpty) {
    EXPECT_EQ(unified_diff("a\r\nb", "a\r\nb", "g", "a"), "");
    EXPECT_EQ(unified_diff("", "", "g", "a"), "");
}

// The hunk header counts towards max_lines, the two file header lines do not: of the five lines
// "@@", "-a", "-b", "+c" and "+d", three are shown and two counted.
TEST(UnifiedDiffOf, ManyChangedLinesStopsAtTheLimitAndCountsTheRest) {
    text_limits limits;
    limits.max_lines = 3;
    EXPECT_EQ(unified_diff("a\nb\n", "c\nd\n", "g", "a", limits),
              "--- g\n+++ a\n@@ -1,2 +1,2 @@\n-a\n-b\n... 2 more lines left out\n");
}

// Splits at each feed and drops what follows the last one, so a final line shows up here only if
// it ends in a feed.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1) {
        lines.push_back(text.substr(start, feed - start));
    }
    return lines;
}

// Counts from 0, so the line with number N is line N + 1 of the text; the hunk headers expected
// below depend on this.
std::string hundred_thousand_lines(const std::string& word) {
    std::string text;
    for (int i = 0; i < 100'000; ++i) text += word + " " + std::to_string(i) + "\n";
    return text;
}

TEST(UnifiedDiffOf, HundredThousandLinesWithAFewChangesIsAShortestDiff) {
    const std::string golden = hundred_thousand_lines("line");
    // One line removed near the start, one changed in the middle, one inserted
    // near the end: everything between is shifted by one line.
    std::string actual = golden;
    actual.erase(actual.find("line 10\n"), 8);
    actual.replace(actual.find("line 50000\n"), 11, "LINE 50000\n");
    actual.insert(actual.find("line 99990\n"), "new\n");

    const std::string diff = unified_diff(golden, actual, "g", "a");
    std::vector<std::string> changed;
    std::vector<std::string> headers;
    for (const auto& line : lines_of(diff)) {
        if (line.starts_with("@@")) headers.push_back(line);
        // Leaves out the two file header lines; no line changed here starts with a second '-' or
        // '+', so none is lost with them.
        if ((line[0] == '-' || line[0] == '+') && !line.starts_with("---") &&
            !line.starts_with("+++")) {
            changed.push_back(line);
        }
    }
    EXPECT_EQ(changed,
              (std::vector<std::string>{"-line 10", "-line 50000", "+LINE 50000", "+new"}));
    EXPECT_EQ(headers, (std::vector<std::string>{"@@ -8,7 +8,6 @@", "@@ -49998,7 +49997,7 @@",
                                                 "@@ -99988,6 +99987,7 @@"}));
}

TEST(UnifiedDiffOf, HundredThousandLinesThatDifferThroughoutComparesByPositionWithinTheLimit) {
    const std::string diff =
        unified_diff(hundred_thousand_lines("golden"), hundred_thousand_lines("actual"), "g", "a");
    const std::vector<std::string> lines = lines_of(diff);
    // Two file header lines, the note, 200 lines of hunk and the count of the rest. This must be
    // an ASSERT, since the checks below index into the lines.
    ASSERT_EQ(lines.size(), 2u + 1u + 200u + 1u) << diff.substr(0, 2000);
    EXPECT_EQ(lines[2], "(too many differences for a shortest diff: lines compared by position)");
    EXPECT_EQ(lines[3], "@@ -1,100000 +1,100000 @@");
    EXPECT_EQ(lines[4], "-golden 0");
    EXPECT_EQ(lines[5], "+actual 0");
    // Pair N starts at index 4 + 2N, so pair 99 starts at 202. The hunk header takes one of the
    // 200 places, which cuts this pair after its golden line.
    EXPECT_EQ(lines[202], "-golden 99");
    // The hunk header and two lines for each of the 100,000 pairs; 200 shown.
    EXPECT_EQ(lines.back(), "... 199801 more lines left out");
}

// Texts whose diff cannot get the memory it needs (an address space limit
// just above what the process has when the diff starts): the diff says it was
// left out, under its header, instead of ending the scenario with a bare
// std::bad_alloc that would lose the command and the rest of the failure text.
TEST(UnifiedDiffOf, TextsTooLargeForTheMemoryLeftSayTheDiffWasLeftOut) {
    if (sanitizer_build) GTEST_SKIP() << "an address space limit cannot hold a sanitizer build";
    // The limit holds for a whole process and its hard value cannot simply be raised again, so it
    // is set in a child that ends with it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path, so it neither returns into the test runner nor
    // flushes output buffers copied from the parent.
    if (child == 0) {
        // Made at their final size, so that no freed memory is left for the
        // diff's tables to take.
        constexpr std::size_t lines = 4'000'000;
        std::string golden(2 * lines, '\n');
        std::string actual(2 * lines, '\n');
        // Even offsets get the letter and odd ones keep their feed: four million lines a side,
        // with none in common.
        for (std::size_t i = 0; i < lines; ++i) golden[2 * i] = 'a', actual[2 * i] = 'b';
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) ::_exit(2);
        std::fclose(statm);
        // The first field of statm is the size of the address space in pages, the same quantity
        // that RLIMIT_AS bounds in bytes.
        const rlim_t now =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        // Leaves 64 KiB to grow into, far less than tables for millions of lines need.
        const rlimit limit{now + 64 * 1024, now + 64 * 1024};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        try {
            const std::string diff = unified_diff(golden, actual, "g", "a");
            ::_exit(diff == "--- g\n+++ a\n(the diff was left out: not enough memory to compute "
                            "it)\n"
                        ? 0
                        : 1);
        } catch (...) {
            ::_exit(4);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit, so an end by signal has to be
    // ruled out first.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another text, 2 and 3: no limit set, 4: it threw";
}

// max_bytes bounds the bytes taken from the line; the note about the rest comes on top of it.
struct visible_case {
    const char* label;
    std::string line;
    std::size_t max_bytes;
    std::string expected;
};

class VisibleLine : public ::testing::TestWithParam<visible_case> {};

TEST_P(VisibleLine, MakesInvisibleBytesVisibleAndCutsLongLines) {
    const visible_case& c = GetParam();
    EXPECT_EQ(golden::visible_line(c.line, c.max_bytes), c.expected);
}

// The text with a NUL gives its length, since a plain literal would end there. In the last case a
// limit of 4 falls inside the second two-byte character, so 3 bytes are kept and 2 counted.
INSTANTIATE_TEST_SUITE_P(Lines, VisibleLine,
                         ::testing::ValuesIn(std::vector<visible_case>{
                             {"PlainTextAsItIs", "a b\tc \xe2\x82\xac", 100, "a b\tc \xe2\x82\xac"},
                             {"CarriageReturnAndNul", std::string("a\r\0b", 4), 100, "a\\r\\x00b"},
                             {"OverlongAndSurrogateAreNotUtf8", "\xc0\xaf\xed\xa0\x80", 100,
                              "\\xc0\\xaf\\xed\\xa0\\x80"},
                             {"TruncatedSequenceAtTheEnd", "ab\xe2\x82", 100, "ab\\xe2\\x82"},
                             {"CutAtTheLimit", "abcdef", 4, "abcd [... 2 more bytes]"},
                             {"CutBeforeACharacterThatWouldCrossTheLimit", "a\xc3\xa9\xc3\xa9", 4,
                              "a\xc3\xa9 [... 2 more bytes]"},
                         }),
                         [](const auto& info) { return info.param.label; });

TEST(IndentedBlock, IndentsVisibleLinesAndBoundsThem) {
    text_limits limits;
    limits.max_lines = 2;
    limits.max_line_bytes = 5;
    EXPECT_EQ(golden::indented_block("", limits), "  (empty)\n");
    // Three lines against a limit of two: the empty one counts and shows as bare indentation, and
    // "b" counts though it has no feed.
    EXPECT_EQ(golden::indented_block("a\r\n\nb", limits),
              "  a\\r\n  \n  ... 1 more lines left out\n");
    // The final feed is not part of the line: 7 bytes less the 5 shown leaves 2.
    EXPECT_EQ(golden::indented_block("abcdefg\n", limits), "  abcde [... 2 more bytes]\n");
}

}  // namespace
