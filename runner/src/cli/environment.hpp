// Lookup of environment settings, replaceable in tests.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace runner::cli {

// Returns the value of a variable, or nothing when it is unset or not valid UTF-8.
using env_lookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
env_lookup process_environment();

}  // namespace runner::cli
