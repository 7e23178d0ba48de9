/*
 * Reads pairs of warn and critical times from the environment and stores them as durations. A
 * threshold is replaced only when its variable is set, so the others keep the initial values of
 * time_options. Failures come back as values, except that text_value may throw for text that is
 * not UTF-8.
 */
#include "cli/time_thresholds.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "cli/number.hpp"
#include "cli/options.hpp"
#include "settings/variables.hpp"

namespace runner::cli {

namespace {

// Milliseconds as a duration. A count beyond what the duration holds (hundreds
// of millions of years) is kept as the largest one instead of wrapping around.
std::chrono::milliseconds to_duration(std::uint64_t count) {
    // The comparison is made in unsigned arithmetic, so that a count above the signed maximum is
    // capped before the cast could make it negative.
    constexpr auto max = static_cast<std::uint64_t>(std::chrono::milliseconds::max().count());
    return std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(std::min(count, max)));
}

}  // namespace

std::variant<std::optional<settings::time_threshold>, setting_failure> read_time_threshold(
    const settings::env_lookup& env, std::string_view variable) {
    const std::string name(variable);
    const auto value = settings::text_value(env, name);
    if (!value) return std::optional<settings::time_threshold>();
    // The first comma splits: "1,2,3" hands "2,3" to parse_u64 as the critical part, and "100,"
    // hands it an empty text.
    const auto comma = value->find(',');
    if (comma == std::string::npos) {
        return setting_failure{"Duration variable " + name +
                               " expected to have 2 numbers separated by comma, but got " + *value};
    }
    std::uint64_t millis[2] = {};
    const std::string parts[2] = {value->substr(0, comma), value->substr(comma + 1)};
    for (int i = 0; i < 2; ++i) {
        const auto parsed = parse_u64(parts[i]);
        if (std::holds_alternative<number_error>(parsed)) {
            return setting_failure{"Duration value in variable " + name +
                                   " is expected to be a number, but got " + parts[i]};
        }
        millis[i] = std::get<std::uint64_t>(parsed);
    }
    // Equal times pass, as in "500,500", while "600,500" fails. The raw counts are compared,
    // before capping could make two different ones equal.
    if (millis[0] > millis[1]) {
        return setting_failure{
            "Test execution warn time should be less or equal to the critical time"};
    }
    return std::optional<settings::time_threshold>(
        settings::time_threshold{to_duration(millis[0]), to_duration(millis[1])});
}

std::variant<settings::time_options, setting_failure> read_time_options(
    const settings::env_lookup& env, bool error_on_excess) {
    settings::time_options options;
    options.error_on_excess = error_on_excess;
    // The pointers lead into options, so a threshold assigned in the loop lands directly in the
    // result.
    const std::pair<std::string_view, settings::time_threshold*> kinds[] = {
        {settings::time_unit_variable, &options.unit},
        {settings::time_integration_variable, &options.integration},
        {settings::time_doc_variable, &options.documentation},
    };
    for (const auto& [variable, threshold] : kinds) {
        auto read = read_time_threshold(env, variable);
        if (auto* failure = std::get_if<setting_failure>(&read)) return std::move(*failure);
        if (const auto& set = std::get<std::optional<settings::time_threshold>>(read))
            *threshold = *set;
    }
    return options;
}

}  // namespace runner::cli
