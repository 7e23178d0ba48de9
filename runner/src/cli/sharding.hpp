// The share of the tests that a run takes when a CI splits one suite across
// several processes, read from the environment.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "cli/outcomes.hpp"
#include "settings/environment.hpp"
#include "settings/run_settings.hpp"

namespace runner::cli {

// The variables of the sharding protocol that distributed build engines speak,
// and the runner's own pair for any CI matrix, read when the first pair is absent.
inline constexpr std::string_view total_shards_variable = "TEST_TOTAL_SHARDS";
inline constexpr std::string_view shard_index_variable = "TEST_SHARD_INDEX";
inline constexpr std::string_view runner_total_shards_variable = "RUNNER_TOTAL_SHARDS";
inline constexpr std::string_view runner_shard_index_variable = "RUNNER_SHARD_INDEX";
// The file that a sharded run creates at its start, to show that it took its share.
inline constexpr std::string_view shard_status_file_variable = "TEST_SHARD_STATUS_FILE";

// No share (every test) when neither pair is set; else the share of the pair in
// use. A value that is not a number, a total of 0, an index not below the total,
// or a pair of which only one is set is a failure naming the variable at fault.
std::variant<std::optional<settings::shard>, setting_failure> read_sharding(
    const settings::env_lookup& env);

}  // namespace runner::cli
