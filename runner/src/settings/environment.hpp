// Lookup of environment settings, replaceable in tests.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace runner::settings {

// Returns the value of a variable, or nothing when it is unset.
using env_lookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment, for settings: a value that is not valid UTF-8
// counts as unset.
env_lookup process_environment();

// The process's own environment with every value as it stands, for variables
// that name files: on POSIX systems a path is bytes, valid UTF-8 or not.
env_lookup process_environment_bytes();

}  // namespace runner::settings
