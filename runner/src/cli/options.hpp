// The runner's option table: the one description of every command-line option,
// from which both the parser and the help screen are made.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace runner::cli {

// Rows of the table, in the order of the help screen; the hidden --nocapture last.
enum class option_id {
    include_ignored,
    ignored,
    force_run_in_process,
    exclude_should_panic,
    test,
    bench,
    list,
    fail_fast,
    help,
    logfile,
    junit_file,
    no_capture,
    test_threads,
    skip,
    quiet,
    exact,
    color,
    format,
    show_output,
    experimental,
    report_time,
    ensure_time,
    shuffle,
    shuffle_seed,
    nocapture,
};

inline constexpr std::size_t option_count = static_cast<std::size_t>(option_id::nocapture) + 1;

struct option_row {
    option_id id;
    std::string_view short_name;  // one letter, or empty
    std::string_view long_name;   // empty for a short-only option
    std::string_view hint;        // the value's hint; empty for a flag
    std::string_view description;
    bool repeatable = false;
    bool hidden = false;  // left off the help screen

    bool takes_value() const { return !hint.empty(); }
    // How messages about the option as a whole name it: the long name where it
    // has one, else its letter.
    std::string_view name() const { return long_name.empty() ? short_name : long_name; }
};

// Every option, in option_id order.
std::span<const option_row> option_table();

const option_row& row_of(option_id id);

// The experimental-options gate: the option -X accepts only this value, and
// only when settings::experimental_switch is present (with any value).
inline constexpr std::string_view experimental_value = "experimental";

}  // namespace runner::cli
