// The report interface: the eight operations through which the run loop drives
// every report form, from the runner's own thread, one at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "execution/outcome.hpp"
#include "runner/test.hpp"

namespace runner::report {

// Every operation throws io_error when its output cannot be written.
class report {
  public:
    virtual ~report() = default;

    // Listing.
    virtual void discovery_start() = 0;
    virtual void discovered(const test_description& test, std::string_view kind) = 0;
    virtual void discovery_finish(const execution::listing_counts& counts) = 0;

    // Run.
    virtual void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) = 0;
    virtual void test_start(const test_description& test) = 0;
    virtual void long_running(const test_description& test) = 0;
    // `totals` are the run totals as they stood before this outcome.
    virtual void test_outcome(const test_description& test, const execution::outcome& result,
                              std::optional<std::chrono::nanoseconds> duration,
                              std::string_view output, const execution::run_totals& totals) = 0;
    // Returns whether the run succeeded: the failed count is 0.
    virtual bool run_finish(const execution::run_totals& totals) = 0;
};

}  // namespace runner::report
