// Lookup of environment settings, replaceable in tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace runner::settings {

// Returns the value of a variable, or nothing when it is unset.
using env_lookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment, every value as it stands: on POSIX systems a
// value is bytes, valid UTF-8 or not. Switches and paths read it as it is;
// settings that must be text go through text_value.
env_lookup process_environment();

// The value of a variable that must be text (a number, a filter, a file name the
// runner names in its messages): nothing when unset. A value that is not valid
// UTF-8 is never taken for unset: throws setup_error naming the variable.
std::optional<std::string> text_value(const env_lookup& env, std::string_view name);

}  // namespace runner::settings
