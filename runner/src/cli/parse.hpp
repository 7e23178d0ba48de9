// Turns the command line and the environment settings into the run settings.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/parse_endings.hpp"
#include "settings/environment.hpp"
#include "settings/run_settings.hpp"

namespace runner::cli {

using parse_result =
    std::variant<settings::run_settings, show_help, usage_error, setting_failure, setup_failure>;

// Parses args (args[0] is the program's path; it is not scanned) with the
// environment settings that `env` answers. Pure: the first problem found is
// returned, nothing is printed. Variables are asked for only when their value
// matters, in the order the checks need them; the thread-count variable never.
parse_result parse(const std::vector<std::string>& args, const settings::env_lookup& env);

// Printed by the caller, without a line break, after a successful parse whose
// settings name a log file.
inline constexpr std::string_view logfile_warning = "warning: `--logfile` is deprecated";

}  // namespace runner::cli
