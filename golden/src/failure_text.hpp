// The failure text of a scenario's failed checks, and what a golden mismatch
// adds to it: the command that re-records the scenario, and the actual outputs
// left under the actual-output folder.
#pragma once

#include <vector>

#include "golden/scenario_checks.hpp"

namespace golden {

// Ends the scenario with `mismatches` (at least one): the first one's text, an
// "also: " line for each further one, the first one's run context, the diffs.
// A golden mismatch adds the command that re-records the scenario `place`, and
// leaves the actual outputs and the failure text under the actual-output
// folder of its settings.
// "to accept the actual output: GOLDEN_ROOK_UPDATE=1 PROGRAM --exact NAME" for
// the scenario `place`; empty when it has no name.
std::string accept_line(const scenario_place& place);

[[noreturn]] void fail_with(const std::vector<check_mismatch>& mismatches,
                            const scenario_place& place);

}  // namespace golden
