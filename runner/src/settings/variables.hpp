// The names of the environment variables the runner reads, each through the
// settings environment (settings/environment.hpp) of the one who reads it.
#pragma once

#include <string_view>

namespace runner::settings {

// The experimental-options gate: present (with any value), -X accepts its value.
inline constexpr std::string_view experimental_switch = "RUNNER_EXPERIMENTAL";

// Read while parsing the command line.
inline constexpr std::string_view nocapture_variable = "RUNNER_NOCAPTURE";
inline constexpr std::string_view shuffle_variable = "RUNNER_SHUFFLE";
inline constexpr std::string_view shuffle_seed_variable = "RUNNER_SHUFFLE_SEED";
inline constexpr std::string_view time_unit_variable = "RUNNER_TIME_UNIT";
inline constexpr std::string_view time_integration_variable = "RUNNER_TIME_INTEGRATION";
inline constexpr std::string_view time_doc_variable = "RUNNER_TIME_DOC";
// Where a run also writes its JUnit document when --junit-file is not given.
inline constexpr std::string_view junit_file_variable = "XML_OUTPUT_FILE";
// One more filter, matched like those of the command line, when not empty.
inline constexpr std::string_view test_only_variable = "TESTBRIDGE_TEST_ONLY";

// The share of the tests a run takes: the pair of the sharding protocol that
// distributed build engines speak, and the runner's own pair for any CI matrix,
// read when the first pair is absent; and the file a sharded run creates at its
// start, to show that it took its share.
inline constexpr std::string_view total_shards_variable = "TEST_TOTAL_SHARDS";
inline constexpr std::string_view shard_index_variable = "TEST_SHARD_INDEX";
inline constexpr std::string_view runner_total_shards_variable = "RUNNER_TOTAL_SHARDS";
inline constexpr std::string_view runner_shard_index_variable = "RUNNER_SHARD_INDEX";
inline constexpr std::string_view shard_status_file_variable = "TEST_SHARD_STATUS_FILE";

// Read when a run starts.
inline constexpr std::string_view test_threads_variable = "RUNNER_TEST_THREADS";
inline constexpr std::string_view min_stack_variable = "RUNNER_MIN_STACK";

// Read when the first failure text is written.
inline constexpr std::string_view backtrace_variable = "RUNNER_BACKTRACE";

// Every name above, for what must see a run without any of them (the runner's
// end-to-end tests clear them all).
inline constexpr std::string_view all_variables[] = {
    experimental_switch,         nocapture_variable,         shuffle_variable,
    shuffle_seed_variable,       time_unit_variable,         time_integration_variable,
    time_doc_variable,           junit_file_variable,        test_only_variable,
    total_shards_variable,       shard_index_variable,       runner_total_shards_variable,
    runner_shard_index_variable, shard_status_file_variable, test_threads_variable,
    min_stack_variable,          backtrace_variable,
};

}  // namespace runner::settings
