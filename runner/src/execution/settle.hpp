// Settling a test's outcome from how its function ended.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "results/outcome.hpp"
#include "runner/test.hpp"
#include "settings/run_settings.hpp"

namespace runner::execution {

// How the test function ended: normally, or by a failure with or without a text.
struct test_ending {
    bool failed = false;
    std::optional<std::string> message;  // the failure's text, when it carried one
    std::string found = "<unknown>";     // without text: the type of what was thrown
};

// Applies the test's expected failure and, with --ensure-time, its critical time.
results::outcome settle(const test_description& test, const test_ending& ending,
                        std::optional<std::chrono::nanoseconds> duration,
                        const std::optional<settings::time_options>& time);

}  // namespace runner::execution
