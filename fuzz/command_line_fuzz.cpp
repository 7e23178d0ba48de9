// The command line and the environment settings: cli::parse, then the thread count
// that the run takes from the settings and RUNNER_TEST_THREADS.
//
// Input layout: fields separated by NUL bytes. A field that starts with 0x01 sets an
// environment variable: its next byte picks the variable from `variables` (modulo
// their number) and the rest is the value; a later field for the same variable
// wins. Every other field is an argument, the first being the program's path.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/options.hpp"
#include "cli/parse.hpp"
#include "execution/thread_count.hpp"
#include "fuzz_support.hpp"
#include "runner/text.hpp"
#include "settings/environment.hpp"
#include "settings/setup_error.hpp"
#include "settings/variables.hpp"

namespace {

// The position in this table decides which byte selects a variable, so inserting, removing or
// reordering entries changes what existing fuzz inputs mean. With these 15 entries, byte 0x07
// picks test_threads_variable and byte 0x10 (16 % 15 = 1) picks nocapture_variable.
constexpr std::string_view variables[] = {
    runner::settings::experimental_switch,
    runner::settings::nocapture_variable,
    runner::settings::shuffle_variable,
    runner::settings::shuffle_seed_variable,
    runner::settings::time_unit_variable,
    runner::settings::time_integration_variable,
    runner::settings::time_doc_variable,
    runner::settings::test_threads_variable,
    runner::settings::total_shards_variable,
    runner::settings::shard_index_variable,
    runner::settings::runner_total_shards_variable,
    runner::settings::runner_shard_index_variable,
    runner::settings::shard_status_file_variable,
    runner::settings::test_only_variable,
    runner::settings::junit_file_variable,
};

constexpr char variable_marker = '\x01';

struct fuzz_case {
    std::vector<std::string> args;
    // The transparent comparator std::less<> lets visible() search with a string_view without
    // building a std::string first.
    std::map<std::string, std::string, std::less<>> environment;
};

// A variable as the process's own lookup shows it: its value as it stands,
// UTF-8 or not.
std::optional<std::string> visible(const fuzz_case& input, std::string_view name) {
    const auto found = input.environment.find(name);
    if (found == input.environment.end()) return std::nullopt;
    return found->second;
}

// For example, the fields "rook" and 0x01 0x07 '4' become args {"rook"} and an environment where
// test_threads_variable is "4".
fuzz_case decode(std::string_view input) {
    fuzz_case result;
    for (const std::string_view field : fuzz::split(input, '\0')) {
        // The size test keeps field[1] in range: a lone marker byte becomes an ordinary argument.
        // A field of exactly two bytes sets its variable to an empty value, which visible()
        // reports as set, unlike a variable that is absent.
        if (field.size() >= 2 && field.front() == variable_marker) {
            // The cast reads the byte as 0 to 255 whether or not plain char is signed.
            const auto pick = static_cast<unsigned char>(field[1]) % std::size(variables);
            result.environment[std::string(variables[pick])] = std::string(field.substr(2));
        } else {
            result.args.emplace_back(field);
        }
    }
    return result;
}

// Gives the text of the three failure alternatives and an empty view for anything else, run
// settings and help included. No copy is made, so the view must not be used after the result is
// gone.
std::string_view message_of(const runner::cli::parse_result& result) {
    if (const auto* error = std::get_if<runner::cli::usage_error>(&result)) return error->message;
    if (const auto* failure = std::get_if<runner::cli::setting_failure>(&result))
        return failure->message;
    if (const auto* failure = std::get_if<runner::cli::setup_failure>(&result))
        return failure->message;
    return {};
}

// Settings that only the experimental-options gate can give.
bool needs_gate(const runner::settings::run_settings& settings) {
    using runner::settings::output_format;
    return settings.force_run_in_process || settings.exclude_should_panic || settings.fail_fast ||
           settings.time || settings.shuffle || settings.shuffle_seed ||
           settings.format == output_format::json || settings.format == output_format::junit;
}

// The gate rule runs one way: experimental settings require the variable, but the variable may be
// set without any of them.
void check_settings(const runner::settings::run_settings& settings, bool gate_variable_set) {
    if (needs_gate(settings)) {
        fuzz::require(gate_variable_set, "experimental settings need RUNNER_EXPERIMENTAL");
    }
    // An absent count is valid here; thread_count settles it later from the environment.
    if (settings.test_threads) fuzz::require(*settings.test_threads > 0, "--test-threads > 0");
    if (settings.time) {
        for (const auto& threshold :
             {settings.time->unit, settings.time->integration, settings.time->documentation}) {
            fuzz::require(threshold.warn <= threshold.critical, "warn time <= critical time");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_case input = decode(fuzz::bytes_of(data, size));

    // Records each lookup made through env. The loop over it has to run before thread_count is
    // called, since that call shares env and may properly ask for the thread count.
    std::vector<std::string> asked;
    const runner::settings::env_lookup env = [&](const std::string& name) {
        asked.push_back(name);
        return visible(input, name);
    };

    const auto parsed = runner::cli::parse(input.args, env);
    for (const auto& name : asked) {
        fuzz::require(name != runner::settings::test_threads_variable,
                      "parsing never asks for the thread count");
    }
    // Compares the kind of result and its message only; two successful parses whose settings
    // differ would still pass.
    const auto again = runner::cli::parse(input.args, env);
    fuzz::require(again.index() == parsed.index() && message_of(again) == message_of(parsed),
                  "parsing is a pure function of arguments and environment");
    // An alternative that message_of does not handle would also fail here, because its message
    // comes back empty.
    if (!std::holds_alternative<runner::settings::run_settings>(parsed) &&
        !std::holds_alternative<runner::cli::show_help>(parsed)) {
        fuzz::require(!message_of(parsed).empty(), "a refusal says why");
    }

    if (const auto* settings = std::get_if<runner::settings::run_settings>(&parsed)) {
        // Only the presence of the switch is passed on, so even an empty value counts as set.
        check_settings(*settings,
                       visible(input, runner::settings::experimental_switch).has_value());
        try {
            const auto threads = runner::execution::thread_count(*settings, env);
            if (const auto* count = std::get_if<std::size_t>(&threads)) {
                fuzz::require(*count > 0, "at least one test thread");
            } else {
                fuzz::require(!std::get<std::string>(threads).empty(),
                              "a bad thread count says why");
            }
        } catch (const runner::settings::setup_error& error) {
            // An unset variable fails the check before the value is dereferenced. Exceptions of
            // other types are not caught, so they escape the harness and the fuzzer reports them
            // as crashes.
            const auto value = visible(input, runner::settings::test_threads_variable);
            fuzz::require(value && !runner::is_utf8(*value),
                          "only a thread count that is not UTF-8 is a setup error");
        }
    }
    return 0;
}
