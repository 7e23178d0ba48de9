#include "settings/environment.hpp"

#include <cstdlib>

#include "runner/text.hpp"

namespace runner::settings {

env_lookup process_environment_bytes() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

env_lookup process_environment() {
    return [bytes = process_environment_bytes()](const std::string& name) {
        std::optional<std::string> value = bytes(name);
        if (value && !is_utf8(*value)) value.reset();
        return value;
    };
}

}  // namespace runner::settings
