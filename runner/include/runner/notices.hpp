// What a suite tells the system that runs it besides its test results: warnings,
// and a failure of the suite's own means (not of the program under test).
#pragma once

#include <string_view>

namespace runner {

// Gives a warning: the line "warning: MESSAGE" on standard error and, when
// TEST_WARNINGS_OUTPUT_FILE names a file, the same line appended to it. Safe
// from any thread.
void warn(std::string_view message);

// Records that the suite could not do its own job (no home for a test could be
// made, the program under test could not be started at all): when
// TEST_INFRASTRUCTURE_FAILURE_FILE names a file, it is written with `component`
// on its first line and `reason` on its second. Reported besides the test's own
// failure, never instead of it; a test whose program ran and gave a wrong result
// never calls it. A later call replaces what an earlier one wrote. Safe from any
// thread.
void report_infrastructure_failure(std::string_view component, std::string_view reason);

}  // namespace runner
