// The suite program: checks its own settings (the re-recording switch, the limits
// of a tool run, the case files) before anything runs, makes sure whatever it leaves
// running or on disk goes when it ends, and hands its command line and the
// registry of the scenarios to the runner.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "fixture/case_file.hpp"
#include "fixture/live_registry.hpp"
#include "fixture/platform.hpp"
#include "fixture/time_limit.hpp"
#include "golden_rook.hpp"
#include "runner/main.hpp"
#include "runner/runner.hpp"

int main(int argc, char** argv) {
    golden::keep_tool_ends();
    runner::test_registry registry;
    try {
        golden::tool_time_limit();
        golden::tool_grace();
        golden::tool_output_limit();
        registry = golden_registry(golden::parse_update_mode(std::getenv(golden::update_variable)));
    } catch (const golden::time_limit_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return runner::exit_failure;
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return runner::exit_failure;
    } catch (const golden::case_file_error& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return runner::exit_failure;
    }
    golden::live_registry::instance().adopt_orphans();
    runner::set_exit_hook([] { golden::live_registry::instance().end(); });
    runner::runner_main(runner::arguments_from(argc, argv), registry);
    return runner::exit_success;
}
