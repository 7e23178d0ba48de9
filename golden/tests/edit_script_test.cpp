// Shortest edit scripts under a relation that is not an equivalence: each
// line is a letter, and a golden '?' pairs with any actual letter (as a line
// with a wildcard does). Every script is checked against the length that a
// longest common subsequence, found by dynamic programming, allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "edit_script.hpp"

namespace {

using golden::edit_kind;
using golden::line_edit;

bool pairs(char golden, char actual) {
    return golden == '?' || golden == actual;
}

// The length of a longest common subsequence under `pairs`.
std::size_t longest_common(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> table(a.size() + 1,
                                                std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            table[i][j] = pairs(a[i - 1], b[j - 1]) ? table[i - 1][j - 1] + 1
                                                    : std::max(table[i - 1][j], table[i][j - 1]);
        }
    }
    return table[a.size()][b.size()];
}

// Checks that the changes take a to b: in order, each at the place where both
// texts stand, every line between them kept and pairing. Gives the kept lines
// of a, '-' for a removed one.
std::string apply(const std::string& a, const std::string& b,
                  const std::vector<line_edit>& changes) {
    std::string kept;
    std::size_t x = 0;
    std::size_t y = 0;
    const auto keep_until = [&](std::size_t to_x, std::size_t to_y) {
        EXPECT_EQ(to_x - x, to_y - y) << "kept lines that are no diagonal";
        for (; x < to_x && y < to_y; ++x, ++y) {
            EXPECT_TRUE(pairs(a[x], b[y])) << "kept " << a[x] << " against " << b[y];
            kept += a[x];
        }
    };
    for (const line_edit& change : changes) {
        EXPECT_GE(change.a_line, x);
        EXPECT_GE(change.b_line, y);
        keep_until(change.a_line, change.b_line);
        if (change.kind == edit_kind::remove) kept += '-';
        std::tie(x, y) = golden::after(change);
    }
    keep_until(a.size(), b.size());
    EXPECT_EQ(x, a.size());
    EXPECT_EQ(y, b.size());
    return kept;
}

std::vector<line_edit> linear(const std::string& a, const std::string& b) {
    std::vector<line_edit> changes;
    golden::linear_edit_script(
        a.size(), b.size(), [&](std::size_t i, std::size_t j) { return pairs(a[i], b[j]); },
        [&](const line_edit& change) { changes.push_back(change); });
    return changes;
}

struct script_case {
    const char* label;
    std::string a;
    std::string b;
    std::string kept;  // a's lines as any shortest script keeps them, '-' removed; "*": many ways
};

class ShortestScript : public ::testing::TestWithParam<script_case> {};

TEST_P(ShortestScript, InLinearSpaceKeepsALongestCommonSubsequence) {
    const script_case& c = GetParam();
    const std::vector<line_edit> changes = linear(c.a, c.b);
    EXPECT_EQ(changes.size(), c.a.size() + c.b.size() - 2 * longest_common(c.a, c.b));
    const std::string kept = apply(c.a, c.b, changes);
    if (c.kept != "*") {
        EXPECT_EQ(kept, c.kept);
    }
    // The traced script is as short, within its bound, and refused below it.
    std::vector<line_edit> traced;
    ASSERT_TRUE(golden::traced_edit_script(
        c.a.size(), c.b.size(), changes.size(),
        [&](std::size_t i, std::size_t j) { return pairs(c.a[i], c.b[j]); }, traced));
    EXPECT_EQ(traced.size(), changes.size());
    apply(c.a, c.b, traced);
    if (changes.empty()) return;
    traced.clear();
    EXPECT_FALSE(golden::traced_edit_script(
        c.a.size(), c.b.size(), changes.size() - 1,
        [&](std::size_t i, std::size_t j) { return pairs(c.a[i], c.b[j]); }, traced));
    EXPECT_TRUE(traced.empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, ShortestScript,
                         ::testing::ValuesIn(std::vector<script_case>{
                             {"BothEmpty", "", "", ""},
                             {"AllRemoved", "abc", "", "---"},
                             {"AllInserted", "", "abc", ""},
                             {"Equal", "abc", "abc", "abc"},
                             {"NothingInCommon", "abc", "xyz", "---"},
                             {"OneChangedInTheMiddle", "abcde", "abXde", "ab-de"},
                             {"WildcardKeptWhereTheLinesAroundItMoved", "xxxx?yyyy",
                              "aaaaaaHbbbbbb", "----?----"},
                             {"WildcardKeptBetweenKeptLines", "a?b", "aZZb", "a?b"},
                             {"WildcardBetweenRemovedLines", "x?y", "Q", "-?-"},
                             {"WildcardOrTheLineItPairsWith", "?a", "a", "*"},
                             {"TwoWildcardsAmongChangedLines", "xx?yy?zz", "1234567", "--?--?--"},
                             {"RepeatedLines", "abababab", "bababab", "*"},
                             {"OddDifferenceOfLengths", "abcdefg", "xbxdxfxgh", "-b-d-fg"},
                             {"EvenDifferenceOfLengths", "aXbXcX", "abc", "a-b-c-"},
                         }),
                         [](const auto& info) { return info.param.label; });

// Random texts over few letters and wildcards, where many scripts are as
// short and the middle of one is met from both ends on many diagonals.
TEST(ShortestScript, InLinearSpaceIsAsShortAsAnyOnRandomTexts) {
    std::mt19937 random(20270102);
    const std::string golden_letters = "ab?c";
    const std::string actual_letters = "abc";
    for (int round = 0; round < 3000; ++round) {
        std::string a(random() % 16, ' ');
        std::string b(random() % 16, ' ');
        for (char& c : a) c = golden_letters[random() % golden_letters.size()];
        for (char& c : b) c = actual_letters[random() % actual_letters.size()];
        const std::vector<line_edit> changes = linear(a, b);
        ASSERT_EQ(changes.size(), a.size() + b.size() - 2 * longest_common(a, b))
            << "'" << a << "' to '" << b << "'";
        apply(a, b, changes);
        if (::testing::Test::HasFailure()) FAIL() << "'" << a << "' to '" << b << "'";
    }
}

}  // namespace
