// How many tests run at once.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "settings/environment.hpp"
#include "settings/run_settings.hpp"

namespace runner::execution {

// --test-threads, else RUNNER_TEST_THREADS (a decimal positive integer), else the
// logical processors, else 1. A malformed variable gives the failure message; a
// value that is not UTF-8 throws settings::setup_error naming the variable.
std::variant<std::size_t, std::string> thread_count(const settings::run_settings& settings,
                                                    const settings::env_lookup& env);

}  // namespace runner::execution
