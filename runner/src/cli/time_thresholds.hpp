// The time threshold variables: "WARN,CRITICAL" in milliseconds per test kind.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "cli/parse_endings.hpp"
#include "settings/environment.hpp"
#include "settings/run_settings.hpp"

namespace runner::cli {

// The thresholds that `variable` sets; nothing when it is unset. A value without
// a comma, a part that is not a number (warn part first) or a warn time above the
// critical time is a setting failure; a value that is not UTF-8 throws
// settings::setup_error naming the variable.
std::variant<std::optional<settings::time_threshold>, setting_failure> read_time_threshold(
    const settings::env_lookup& env, std::string_view variable);

// Every kind's thresholds, read in the order unit, integration, documentation;
// the first malformed variable stops the reading.
std::variant<settings::time_options, setting_failure> read_time_options(
    const settings::env_lookup& env, bool error_on_excess);

}  // namespace runner::cli
