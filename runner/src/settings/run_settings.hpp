// The run settings: what the command line and the environment asked for, made
// once by the parser and read-only afterwards; with the time options, which the
// run loop and the pretty form use.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/test.hpp"

namespace runner::settings {

enum class ignored_selection { normal, include, only };
enum class colour_choice { automatic, always, never };
enum class output_format { pretty, terse, json, junit };

// Warn and critical execution times of one test kind.
struct time_threshold {
    std::chrono::milliseconds warn;
    std::chrono::milliseconds critical;

    bool operator==(const time_threshold&) const = default;
};

// Whether `elapsed` has reached `limit`. Compared in whole milliseconds, which is
// exact for a limit in milliseconds; the limit in nanoseconds could overflow.
inline bool reached(std::chrono::nanoseconds elapsed, std::chrono::milliseconds limit) {
    return std::chrono::floor<std::chrono::milliseconds>(elapsed) >= limit;
}

// Present when execution times are measured (--report-time or --ensure-time).
struct time_options {
    bool error_on_excess = false;  // --ensure-time
    time_threshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    time_threshold integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    time_threshold documentation{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

    // The thresholds of a test kind; "other" has fixed ones (60 s, 120 s).
    time_threshold threshold_for(test_kind kind) const {
        switch (kind) {
            case test_kind::unit:
                return unit;
            case test_kind::integration:
                return integration;
            case test_kind::documentation:
                return documentation;
            case test_kind::other:
                break;
        }
        return {std::chrono::milliseconds(60'000), std::chrono::milliseconds(120'000)};
    }

    bool operator==(const time_options&) const = default;
};

// The share of the selected tests that one of several processes takes: the test
// at position i of the selection (in registry order) belongs to shard i % total.
struct shard {
    std::uint64_t index = 0;  // below total
    std::uint64_t total = 1;

    bool operator==(const shard&) const = default;
};

struct run_settings {
    bool list = false;
    std::vector<std::string> filters;
    bool exact = false;
    std::vector<std::string> skip;
    ignored_selection ignored = ignored_selection::normal;
    bool run_tests = true;
    bool run_benchmarks = false;
    bool force_run_in_process = false;
    bool exclude_should_panic = false;
    bool fail_fast = false;
    std::optional<std::string> logfile;
    // Where the JUnit document of a run is also written, next to the report.
    std::optional<std::string> junit_file;
    std::optional<shard> sharding;
    // Created at the start of a sharded run, to tell the caller that the runner
    // knows the sharding protocol.
    std::optional<std::string> shard_status_file;
    bool no_capture = false;
    colour_choice colour = colour_choice::automatic;
    output_format format = output_format::pretty;
    bool show_output = false;
    std::optional<std::uint64_t> test_threads;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<time_options> time;

    bool operator==(const run_settings&) const = default;
};

}  // namespace runner::settings
