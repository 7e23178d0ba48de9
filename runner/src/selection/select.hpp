// Which tests of the registry a run or a listing takes.
#pragma once

#include <cstddef>
#include <vector>

#include "runner/test.hpp"
#include "settings/run_settings.hpp"

namespace runner::selection {

struct selection {
    std::vector<test_entry> tests;  // copies, in registry order
    std::size_t filtered_out = 0;   // registry size minus the tests kept
};

// Keeps the tests whose names match a filter (all when there is none) and no skip
// filter, by substring or, with --exact, by equality; drops tests that expect a
// failure under --exclude-should-panic; then applies the ignored selection:
// include clears every kept test's ignore flag, only keeps just the ignored tests
// and clears theirs. Of the tests kept, a sharded run keeps only its shard's: the
// test at position i (from 0, in registry order) belongs to shard i % total.
selection select(const test_registry& registry, const settings::run_settings& settings);

}  // namespace runner::selection
