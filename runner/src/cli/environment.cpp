/*
 * Wraps getenv in lookups that copy the value into a string, so a result does not depend on the
 * environment's own storage. process_environment treats a value that is not UTF-8 as unset, while
 * process_environment_bytes returns it as it stands.
 */
#include "cli/environment.hpp"

#include <cstdlib>

#include "runner/text.hpp"

namespace runner::cli {

env_lookup process_environment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr || !is_utf8(value)) return std::nullopt;
        return std::string(value);
    };
}

env_lookup process_environment_bytes() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        // A variable that is set to nothing gives an empty string here, not nullopt.
        return std::string(value);
    };
}

}  // namespace runner::cli
