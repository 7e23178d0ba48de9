// The registry of self-registered tests, and the registry a run is given.
#pragma once

#include <optional>
#include <string>

#include "runner/test.hpp"

namespace runner::registration {

// The explicit registry's tests followed by the self-registered ones: the
// explicit registry itself when no test registered itself, else `combined`,
// filled with both.
const test_registry& complete_registry(const test_registry& explicit_tests,
                                       test_registry& combined);

// "test `NAME` is registered twice: at FILE:LINE:COLUMN and at FILE:LINE:COLUMN"
// for the first name that stands twice in `registry`.
std::optional<std::string> duplicate_name(const test_registry& registry);

}  // namespace runner::registration
