// The suite program: hands its command line and the registry of the scenarios
// to the runner. A bad re-recording switch or case file stops it before
// anything runs.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "fixture/case_file.hpp"
#include "golden_rook.hpp"
#include "runner/main.hpp"
#include "runner/runner.hpp"

int main(int argc, char** argv) {
    runner::test_registry registry;
    try {
        registry = golden_registry(golden::parse_update_mode(std::getenv(golden::update_variable)));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return runner::exit_failure;
    } catch (const golden::case_file_error& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return runner::exit_failure;
    }
    runner::runner_main(runner::arguments_from(argc, argv), registry);
    return runner::exit_success;
}
