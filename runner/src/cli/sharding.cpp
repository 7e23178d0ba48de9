/*
 * Reads a shard index and a shard total from one of two pairs of variables and checks them against
 * each other. The first pair has precedence, and the names of the chosen pair are kept beside the
 * values so that messages name the variables really used.
 */
#include "cli/sharding.hpp"

#include <cstdint>
#include <string>

#include "cli/number.hpp"
#include "settings/variables.hpp"

namespace runner::cli {

namespace {

std::variant<std::uint64_t, setup_failure> read_number(std::string_view variable,
                                                       const std::string& value) {
    const auto parsed = parse_u64(value);
    if (std::holds_alternative<number_error>(parsed)) {
        return setup_failure{std::string(variable) + " is `" + value + "`, should be a number."};
    }
    return std::get<std::uint64_t>(parsed);
}

}  // namespace

std::variant<std::optional<settings::shard>, setup_failure> read_sharding(
    const settings::env_lookup& env) {
    std::string_view total_name = settings::total_shards_variable;
    std::string_view index_name = settings::shard_index_variable;
    auto total_value = settings::text_value(env, total_name);
    auto index_value = settings::text_value(env, index_name);
    // The second pair is consulted only when the first is wholly unset. A half-set first pair is a
    // failure and is not completed from the second.
    if (!total_value && !index_value) {
        total_name = settings::runner_total_shards_variable;
        index_name = settings::runner_shard_index_variable;
        total_value = settings::text_value(env, total_name);
        index_value = settings::text_value(env, index_name);
        if (!total_value && !index_value) return std::nullopt;
    }
    // Exactly one of the two is set here, so the conditional expressions below pick that one's
    // name and value.
    if (!total_value || !index_value) {
        const std::string_view set = total_value ? total_name : index_name;
        const std::string_view unset = total_value ? index_name : total_name;
        return setup_failure{std::string(unset) + " is not set, but " + std::string(set) + " is `" +
                             (total_value ? *total_value : *index_value) +
                             "`: both or neither must be set."};
    }

    const auto total = read_number(total_name, *total_value);
    if (const auto* failure = std::get_if<setup_failure>(&total)) return *failure;
    const auto index = read_number(index_name, *index_value);
    if (const auto* failure = std::get_if<setup_failure>(&index)) return *failure;
    const std::uint64_t shards = std::get<std::uint64_t>(total);
    const std::uint64_t position = std::get<std::uint64_t>(index);
    // This must precede the range check: with a total of 0 no index could pass, and the index
    // would be blamed instead.
    if (shards == 0) {
        return setup_failure{std::string(total_name) + " is `" + *total_value +
                             "`, should be at least 1."};
    }
    // Positions count from 0: a total of 4 accepts 0 to 3 and refuses 4.
    if (position >= shards) {
        return setup_failure{std::string(index_name) + " is `" + *index_value +
                             "`, should be below " + std::string(total_name) + " (" +
                             std::to_string(shards) + ")."};
    }
    return settings::shard{position, shards};
}

}  // namespace runner::cli
