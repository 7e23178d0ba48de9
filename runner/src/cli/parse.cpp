/*
 * Turns the arguments and the environment into run settings, or into the first problem met. The
 * arguments are scanned, repeated options are refused and help is answered before a single
 * variable is read. The outcome of the -X gate then travels as one flag through the later checks,
 * deciding which options are refused and which variables are consulted. The order of the steps is
 * part of the behaviour, since it settles which message is returned when several things are wrong.
 * Command-line problems end as usage_error, a bad seed or time variable as setting_failure, and
 * other bad variables as setup_failure.
 */
#include "cli/parse.hpp"

#include <optional>
#include <string>

#include "cli/number.hpp"
#include "cli/options.hpp"
#include "cli/scan.hpp"
#include "cli/sharding.hpp"
#include "cli/time_thresholds.hpp"
#include "settings/setup_error.hpp"
#include "settings/variables.hpp"

namespace runner::cli {

namespace {

// The kind completes the sentence: "shuffle-seed" with "option" starts it as: The "shuffle-seed"
// option is only accepted.
std::string experimental_only(std::string_view what, std::string_view kind) {
    return "The \"" + std::string(what) + "\" " + std::string(kind) +
           " is only accepted with -X experimental while RUNNER_EXPERIMENTAL is set";
}

// A present experimental flag without the experimental options enabled.
std::optional<usage_error> refused_flag(const scanned_arguments& scanned, option_id id,
                                        bool experimental) {
    // The message uses the long name alone, so an id passed here needs one; a short-only option
    // would be named by an empty string.
    if (experimental || !scanned.present(id)) return std::nullopt;
    return usage_error{experimental_only(row_of(id).long_name, "flag")};
}

// A variable that switches something on unless it is exactly "0"; unset is off.
bool switched_on(const settings::env_lookup& env, std::string_view variable) {
    // An empty value, "00" and "false" all differ from "0" and therefore switch on.
    const auto value = env(std::string(variable));
    return value && *value != "0";
}

// The experimental-options gate of -X: nothing when the option is absent.
std::variant<bool, usage_error> experimental_options(const scanned_arguments& scanned,
                                                     const settings::env_lookup& env) {
    // Without -X the answer is false and the variable is not asked for, so setting the variable
    // alone enables nothing.
    const auto value = scanned.value(option_id::experimental);
    if (!value) return false;
    // The variable is checked before the value, so -X with a wrong value and no variable reports
    // the variable. Presence is enough: even "0" counts here, unlike in switched_on.
    if (!env(std::string(settings::experimental_switch))) {
        return usage_error{
            "the option `-X experimental` is only accepted while the RUNNER_EXPERIMENTAL "
            "environment variable is set"};
    }
    if (*value != experimental_value) {
        return usage_error{"unrecognized value '" + *value +
                           "' for the option `-X`: the only one is `-X experimental`, accepted "
                           "while RUNNER_EXPERIMENTAL is set"};
    }
    return true;
}

// parse, with a text setting that is not UTF-8 thrown as settings::setup_error.
parse_result parse_arguments(const std::vector<std::string>& args,
                             const settings::env_lookup& env) {
    auto scan_outcome = scan(args);
    if (auto* error = std::get_if<scan_error>(&scan_outcome)) return usage_error{error->message};
    const auto& scanned = std::get<scanned_arguments>(scan_outcome);
    // This comes before the help check, so a forbidden repetition is reported even when help was
    // asked for as well.
    if (auto error = repetition_problem(scanned)) return usage_error{error->message};

    // Returning before the gate lets help work beside experimental flags and whatever the
    // environment holds.
    if (scanned.present(option_id::help)) return show_help{};

    const auto gate = experimental_options(scanned, env);
    if (auto* error = std::get_if<usage_error>(&gate)) return *error;
    const bool experimental = std::get<bool>(gate);

    // The list order decides which refused flag is named first. Past this loop, a present time
    // flag implies that the gate is open.
    for (const auto id : {option_id::force_run_in_process, option_id::exclude_should_panic,
                          option_id::fail_fast, option_id::report_time, option_id::ensure_time}) {
        if (auto error = refused_flag(scanned, id, experimental)) return *error;
    }

    settings::run_settings settings;
    settings.force_run_in_process = scanned.present(option_id::force_run_in_process);
    settings.exclude_should_panic = scanned.present(option_id::exclude_should_panic);
    settings.fail_fast = scanned.present(option_id::fail_fast);

    // Either flag loads the thresholds; ensure_time additionally sets error_on_excess. With
    // neither, the time variables stay unread and a malformed one goes unnoticed.
    const bool ensure_time = scanned.present(option_id::ensure_time);
    if (ensure_time || scanned.present(option_id::report_time)) {
        auto read = read_time_options(env, ensure_time);
        if (auto* failure = std::get_if<setting_failure>(&read)) return std::move(*failure);
        settings.time = std::get<settings::time_options>(read);
    }

    if (auto error = refused_flag(scanned, option_id::shuffle, experimental)) return *error;
    settings.shuffle = scanned.present(option_id::shuffle);
    // The variable can only add shuffling: it is consulted when the flag is absent, so "0" does
    // not cancel --shuffle.
    if (!settings.shuffle && experimental)
        settings.shuffle = switched_on(env, settings::shuffle_variable);

    // A seed on the command line wins and leaves the variable unread. A seed alone does not turn
    // shuffling on.
    if (const auto seed = scanned.value(option_id::shuffle_seed)) {
        if (!experimental) return usage_error{experimental_only("shuffle-seed", "option")};
        const auto parsed = parse_u64(*seed);
        if (const auto* error = std::get_if<number_error>(&parsed)) {
            return usage_error{"argument for --shuffle-seed must be a number (error: " +
                               std::string(describe(*error)) + ")"};
        }
        settings.shuffle_seed = std::get<std::uint64_t>(parsed);
    } else if (experimental) {
        // Behind a closed gate this variable is ignored rather than refused, in contrast to the
        // option.
        if (const auto value = settings::text_value(env, settings::shuffle_seed_variable)) {
            const auto parsed = parse_u64(*value);
            if (std::holds_alternative<number_error>(parsed)) {
                return setting_failure{std::string(settings::shuffle_seed_variable) + " is `" +
                                       *value + "`, should be a number."};
            }
            settings.shuffle_seed = std::get<std::uint64_t>(parsed);
        }
    }

    const bool include_ignored = scanned.present(option_id::include_ignored);
    const bool quiet = scanned.present(option_id::quiet);
    settings.exact = scanned.present(option_id::exact);
    settings.list = scanned.present(option_id::list);
    settings.skip = scanned.values(option_id::skip);
    settings.run_benchmarks = scanned.present(option_id::bench);
    // Neither flag runs tests only, --bench alone benchmarks only, and --bench with --test both.
    settings.run_tests = !settings.run_benchmarks || scanned.present(option_id::test);
    settings.logfile = scanned.value(option_id::logfile);

    const bool only_ignored = scanned.present(option_id::ignored);
    if (include_ignored && only_ignored) {
        return usage_error{"the options --include-ignored and --ignored are mutually exclusive"};
    }
    // The check above leaves at most one of the two true, so the order of this choice does not
    // matter.
    settings.ignored = include_ignored ? settings::ignored_selection::include
                       : only_ignored  ? settings::ignored_selection::only
                                       : settings::ignored_selection::normal;

    settings.filters = scanned.free;
    settings.no_capture =
        scanned.present(option_id::no_capture) || scanned.present(option_id::nocapture);
    // This variable needs no gate; like the one for shuffling, it cannot undo a flag.
    if (!settings.no_capture) settings.no_capture = switched_on(env, settings::nocapture_variable);

    if (const auto threads = scanned.value(option_id::test_threads)) {
        const auto parsed = parse_u64(*threads);
        if (const auto* error = std::get_if<number_error>(&parsed)) {
            return usage_error{"argument for --test-threads must be a number > 0 (error: " +
                               std::string(describe(*error)) + ")"};
        }
        // Zero parses as a number, so it needs its own refusal. Without the option, test_threads
        // keeps its initial value.
        if (std::get<std::uint64_t>(parsed) == 0) {
            return usage_error{"argument for --test-threads must not be 0"};
        }
        settings.test_threads = std::get<std::uint64_t>(parsed);
    }

    // The words are compared exactly, so "Always" is refused.
    if (const auto colour = scanned.value(option_id::color)) {
        if (*colour == "auto") {
            settings.colour = settings::colour_choice::automatic;
        } else if (*colour == "always") {
            settings.colour = settings::colour_choice::always;
        } else if (*colour == "never") {
            settings.colour = settings::colour_choice::never;
        } else {
            return usage_error{"argument for --color must be auto, always, or never (was " +
                               *colour + ")"};
        }
    }

    const auto format = scanned.value(option_id::format);
    // --quiet counts only when no format is named: --quiet --format pretty gives pretty.
    if (!format) {
        settings.format = quiet ? settings::output_format::terse : settings::output_format::pretty;
    } else if (*format == "pretty") {
        settings.format = settings::output_format::pretty;
    } else if (*format == "terse") {
        settings.format = settings::output_format::terse;
    } else if (*format == "json" || *format == "junit") {
        // Both formats share the gate, and the message quotes the one that was asked for.
        if (!experimental) return usage_error{experimental_only(*format, "format")};
        settings.format =
            *format == "json" ? settings::output_format::json : settings::output_format::junit;
    } else {
        return usage_error{"argument for --format must be pretty, terse, json or junit (was " +
                           *format + ")"};
    }

    settings.show_output = scanned.present(option_id::show_output);

    settings.junit_file = scanned.value(option_id::junit_file);
    // The option, even with an empty value, keeps the variable from being read. An empty variable
    // counts as unset.
    if (!settings.junit_file) {
        const auto path = settings::text_value(env, settings::junit_file_variable);
        if (path && !path->empty()) settings.junit_file = path;
    }

    // The variable's filter joins those of the command line, as the last one, instead of replacing
    // them.
    if (const auto only = settings::text_value(env, settings::test_only_variable);
        only && !only->empty()) {
        settings.filters.push_back(*only);
    }
    auto sharding = read_sharding(env);
    if (auto* failure = std::get_if<setup_failure>(&sharding)) return std::move(*failure);
    settings.sharding = std::get<std::optional<settings::shard>>(sharding);
    // The status file is looked up for a sharded run only, so an unreadable path there cannot fail
    // an unsharded one.
    if (settings.sharding) {
        const auto path = settings::text_value(env, settings::shard_status_file_variable);
        if (path && !path->empty()) settings.shard_status_file = path;
    }
    return settings;
}

}  // namespace

// The text settings are read at several points of parse_arguments and may throw at any of them;
// this one catch turns that into a setup_failure. Other exceptions pass through.
parse_result parse(const std::vector<std::string>& args, const settings::env_lookup& env) {
    try {
        return parse_arguments(args, env);
    } catch (const settings::setup_error& error) {
        return setup_failure{error.what()};
    }
}

}  // namespace runner::cli
