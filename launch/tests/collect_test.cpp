// How a collect ends, on every system the handle serves: the same policy over
// each platform's waiting, reading and writing. The program collected is
// collect_child.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "launch/process.hpp"

namespace {

using namespace std::chrono_literals;

launch::process start_child(std::vector<std::string> args) {
    launch::options what;
    what.program = LAUNCH_COLLECT_CHILD;
    what.args = std::move(args);
    return launch::process::start(what);
}

std::string text(const launch::byte_buffer& data) {
    return std::string(data.begin(), data.end());
}

// More than any pipe holds, so that the input is written while the output is
// read, in several writes.
TEST(Collect, TheInputIsWrittenWhileTheOutputIsReadToItsEnd) {
    std::string input;
    for (int i = 0; input.size() < 600000; ++i) input += std::to_string(i) + "\n";
    launch::process child = start_child({"echo"});
    launch::collect_options how;
    how.input = input;
    how.deadline = launch::clock::now() + 60s;
    const launch::collected output = child.collect(how);
    EXPECT_EQ(output.end, launch::collect_end::complete);
    EXPECT_TRUE(output.complete);
    EXPECT_EQ(output.out.size(), input.size());
    EXPECT_TRUE(text(output.out) == input) << "the output differs from the input";
    EXPECT_EQ(child.release().code, 0);
}

// Each way a collect stops before both streams have ended, and what it says.
TEST(Collect, StopsAtTheDeadlineTheGraceOrTheSizeLimitSayingWhy) {
    struct stop_case {
        const char* name;
        std::vector<std::string> args;
        launch::collect_options how;
        launch::collect_end end;
        bool ended;  // the program's end was seen
    };
    launch::collect_options at_deadline;
    at_deadline.deadline = launch::clock::now() + 300ms;
    launch::collect_options with_grace;
    with_grace.grace = 300ms;
    with_grace.deadline = launch::clock::now() + 60s;
    launch::collect_options small;
    small.max_bytes = 1000;
    const std::vector<stop_case> cases{
        {"deadline", {"sleep", "30000"}, at_deadline, launch::collect_end::deadline, false},
        {"held after the end",
         {"hold", "30000"},
         with_grace,
         launch::collect_end::held_after_end,
         true},
        {"too large", {"big", "100000"}, small, launch::collect_end::too_large, true},
    };
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.name);
        launch::process child = start_child(c.args);
        const launch::collected output = child.collect(c.how);
        EXPECT_FALSE(output.complete);
        EXPECT_EQ(output.end, c.end);
        if (c.ended) {
            // A program whose output is cut short may be seen ending or not.
            if (c.end != launch::collect_end::too_large) {
                ASSERT_TRUE(output.ended.has_value());
                EXPECT_EQ(output.ended->code, 0);
            }
        } else {
            EXPECT_FALSE(output.ended.has_value());
        }
        if (c.end == launch::collect_end::too_large) {
            EXPECT_EQ(output.too_large_stream, 1);
            EXPECT_EQ(output.out.size(), 1000u);
        }
        if (c.end == launch::collect_end::held_after_end) {
            // The line that names the process that holds the streams came first.
            const std::string line = text(output.out);
            ASSERT_FALSE(line.empty());
            const int holder = std::stoi(line);
#if defined(__linux__) || defined(_WIN32)
            EXPECT_EQ(output.holders, std::vector<int>{holder});
#else
            (void)holder;
#endif
        }
        child.stop_group(0ms);
        child.release();
    }
}

}  // namespace
