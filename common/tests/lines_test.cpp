// Cutting a text into lines.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "common/lines.hpp"

namespace common {
namespace {

// An empty text has no lines, and a feed at the end does not start an empty one. A carriage return
// alone cuts nothing; it stays in its line.
TEST(Lines, EachLineKeepsItsFeedAndALastLineWithoutOneCounts) {
    const struct {
        std::string_view text;
        std::vector<std::string_view> lines;
    } rows[] = {
        {"", {}},
        {"\n", {"\n"}},
        {"a", {"a"}},
        {"a\n", {"a\n"}},
        {"a\nb", {"a\n", "b"}},
        {"a\n\nb\n", {"a\n", "\n", "b\n"}},
        {"\r\n\r", {"\r\n", "\r"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string_view> found;
        for (const std::string_view line : lines(row.text)) found.push_back(line);
        EXPECT_EQ(found, row.lines) << "text: " << testing::PrintToString(row.text);
    }
}

// Of two final feeds one stays, and a carriage return before the feed is kept, so "a\r\n" gives
// "a\r".
TEST(Lines, WithoutFeedDropsOneFinalLineFeedOnly) {
    EXPECT_EQ(without_feed("a\n"), "a");
    EXPECT_EQ(without_feed("a"), "a");
    EXPECT_EQ(without_feed("\n\n"), "\n");
    EXPECT_EQ(without_feed("a\r\n"), "a\r");
    EXPECT_EQ(without_feed(""), "");
}

}  // namespace
}  // namespace common
