/*
 * Takes the first source that gives an answer, so a malformed variable goes unnoticed when the
 * setting is present.
 */
#include "execution/thread_count.hpp"

#include <thread>

#include "cli/number.hpp"
#include "settings/variables.hpp"

namespace runner::execution {

std::variant<std::size_t, std::string> thread_count(const settings::run_settings& settings,
                                                    const settings::env_lookup& env) {
    if (settings.test_threads) return static_cast<std::size_t>(*settings.test_threads);
    if (const auto value = settings::text_value(env, settings::test_threads_variable)) {
        const auto parsed = cli::parse_u64(*value);
        // A value of 0 ends in the same message as text that does not parse.
        if (const auto* n = std::get_if<std::uint64_t>(&parsed); n != nullptr && *n > 0) {
            return static_cast<std::size_t>(*n);
        }
        return std::string(settings::test_threads_variable) + " is `" + *value +
               "`, should be a positive integer.";
    }
    // The library returns 0 when it cannot tell the count, and zero threads could start no test.
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? std::size_t{1} : std::size_t{processors};
}

}  // namespace runner::execution
