/*
 * Reads environment variables through a lookup passed in by the caller, so text_value is not tied
 * to the process environment.
 */
#include "settings/environment.hpp"

#include <cstdlib>

#include "runner/text.hpp"
#include "settings/setup_error.hpp"

namespace runner::settings {

env_lookup process_environment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        // Copied because a later change to the environment may invalidate what getenv returned.
        return std::string(value);
    };
}

std::optional<std::string> text_value(const env_lookup& env, std::string_view name) {
    std::optional<std::string> value = env(std::string(name));
    // An unset variable skips the check and is returned as nullopt.
    if (value && !is_utf8(*value)) {
        throw setup_error(std::string(name) + " is not valid UTF-8: `" + utf8_lossy(*value) + "`");
    }
    return value;
}

}  // namespace runner::settings
