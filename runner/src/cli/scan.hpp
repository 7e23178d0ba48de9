// The first two parsing steps: splitting the arguments into options and
// filters, and refusing repeated options.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/options.hpp"

namespace runner::cli {

struct scanned_arguments {
    // Per option, one element per occurrence in argument order: the value of an
    // option that takes one, nothing for a flag.
    std::array<std::vector<std::optional<std::string>>, option_count> given;
    // The free arguments (filters), in argument order.
    std::vector<std::string> free;

    bool present(option_id id) const { return !occurrences(id).empty(); }
    // The value of the option's first occurrence, when it was given.
    std::optional<std::string> value(option_id id) const {
        return present(id) ? occurrences(id).front() : std::nullopt;
    }
    std::vector<std::string> values(option_id id) const;
    const std::vector<std::optional<std::string>>& occurrences(option_id id) const {
        return given[static_cast<std::size_t>(id)];
    }
};

struct scan_error {
    std::string message;
};

// Scans args[1..] from left to right (args[0] is the program's path). Fails with
// the first unrecognized option, flag given a value, or missing value.
std::variant<scanned_arguments, scan_error> scan(const std::vector<std::string>& args);

// The first option, in table order, given more than once although it may not be.
std::optional<scan_error> repetition_problem(const scanned_arguments& scanned);

}  // namespace runner::cli
