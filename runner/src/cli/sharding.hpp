// The share of the tests that a run takes when a CI splits one suite across
// several processes, read from the environment (the variables' names are in
// settings/variables.hpp).
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "cli/parse_endings.hpp"
#include "settings/environment.hpp"
#include "settings/run_settings.hpp"

namespace runner::cli {

// No share (every test) when neither pair is set; else the share of the pair in
// use. A value that is not a number, a total of 0, an index not below the total,
// or a pair of which only one is set is a failure naming the variable at fault; a
// value that is not UTF-8 throws settings::setup_error naming it.
std::variant<std::optional<settings::shard>, setup_failure> read_sharding(
    const settings::env_lookup& env);

}  // namespace runner::cli
