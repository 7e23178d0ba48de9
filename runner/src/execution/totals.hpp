// Outcome bookkeeping: how each outcome adds to the run totals.
#pragma once

#include <string>

#include "report/report.hpp"

namespace runner::execution {

// Adds one outcome to the totals. For a failure with a message, "note: " and the
// message are appended to the output kept in the failures list.
void record_outcome(report::run_totals& totals, const test_description& test,
                    const report::outcome& result, std::string output);

}  // namespace runner::execution
