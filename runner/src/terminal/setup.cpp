/*
 * Chooses the terminal by falling through a fixed order: a description found from the environment,
 * then the console passed in, then null. The two-argument set_up only adds the platform's console
 * and leaves the choice to the other overload.
 */
#include "terminal/setup.hpp"

#include "runner/text.hpp"
#include "terminal/console_terminal.hpp"
#include "terminal/entry_reader.hpp"
#include "terminal/search.hpp"
#include "terminal/terminfo_terminal.hpp"

namespace runner::terminal {

std::optional<description> find_description(const settings::env_lookup& env) {
    const auto name = env("TERM");
    if (!name || !is_utf8(*name)) return std::nullopt;
    const auto dirs = search_directories(env);
    if (const auto path = find_entry(*name, dirs)) {
        // When the entry cannot be read, control goes on to the MSYSCON check; the remaining
        // directories are not tried again.
        if (auto found = read_entry(*path)) return found;
    }
    if (env("MSYSCON") == "mintty.exe") return cygwin_description();
    return std::nullopt;
}

std::unique_ptr<terminal> set_up(output::output_stream& out, const settings::env_lookup& env,
                                 std::unique_ptr<console> platform) {
    if (auto found = find_description(env)) {
        return std::make_unique<terminfo_terminal>(std::move(*found), out);
    }
    if (platform != nullptr) return std::make_unique<console_terminal>(std::move(platform), out);
    return nullptr;
}

std::unique_ptr<terminal> set_up(output::output_stream& out, const settings::env_lookup& env) {
    return set_up(out, env, platform_console());
}

}  // namespace runner::terminal
