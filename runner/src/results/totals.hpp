// Outcome bookkeeping: how each outcome adds to the run totals.
#pragma once

#include <string>

#include "results/outcome.hpp"

namespace runner::results {

// Adds one outcome to the totals. For a failure with a message, "note: " and the
// message are appended to the output kept in the failures list.
void record_outcome(run_totals& totals, const test_description& test, const outcome& result,
                    std::string output);

}  // namespace runner::results
