// A run whose tests exhaust memory after their bodies (programs/memory_program.cpp
// run as a child) still ends: every test's completion reaches the run loop.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "launch/process.hpp"
#include "run_program.hpp"

namespace {

using namespace std::chrono_literals;

const std::string program = runner_test::program_path("memory_program");

std::string text(const launch::byte_buffer& b) {
    return std::string(b.begin(), b.end());
}

TEST(MemoryExhaustion, TestsThatRunOutOfMemoryAfterTheirBodyFailAndTheRunEnds) {
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(std::string("--test-threads ") + threads);
        launch::options what{program,
                             {"--test-threads", threads},
                             {{"RUNNER_TEST_THREADS", std::nullopt},
                              {"RUNNER_NOCAPTURE", std::nullopt},
                              {"TERM", std::nullopt}}};
        what.in = launch::stream_setting::null();
        launch::process child = launch::process::start(what);
        // Far beyond what the run needs: a run that waits for a completion that
        // never comes fails here instead of holding the test.
        const launch::collected output = child.collect(launch::clock::now() + 30s);
        ASSERT_TRUE(output.complete) << "the run waited for a completion that never came";
        EXPECT_EQ(child.release().code, 101);
        const std::string out = text(output.out);
        EXPECT_NE(out.find("test passes ... ok\n"), std::string::npos) << out;
        EXPECT_NE(out.find("test prints_then_exhausts_memory ... FAILED\n"), std::string::npos)
            << out;
        EXPECT_NE(out.find("test fails_after_exhausting_memory ... FAILED\n"), std::string::npos)
            << out;
        EXPECT_NE(out.find("the runner ran out of memory while ending this test"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("test result: FAILED. 1 passed; 2 failed;"), std::string::npos) << out;
    }
}

}  // namespace
