// A fail-fast stop while other scenarios are still running: the run ends with
// the first failure reported, and the scenarios still running are let finish
// without being reported, so that none leaves its sandbox home behind.
#include <gtest/gtest.h>

#include <string>

#include "scratch_root.hpp"

namespace {

TEST(FailFastFault, StopsReportingAfterTheFirstFailureAndLeavesNoSandboxHome) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["setup"] = "exit 1";                        // golden_setup fails at once
    tool["list"] = "sleep 1; echo 'No rooks.' >&2";  // still running when it does
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_env env;  // its run() checks that no sandbox home is left
    const e2e::suite_run run =
        env.run({"RUNNER_EXPERIMENTAL=1"}, {"-X", "experimental", "--fail-fast", "--test-threads",
                                            "2", "golden_setup", "golden_list"});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(e2e::reported(run, "golden_setup", "FAILED")) << run.out;
    EXPECT_EQ(run.out.find("test golden_list_empty ..."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("test result: FAILED. 0 passed; 1 failed;"), std::string::npos)
        << run.out;
}

}  // namespace
