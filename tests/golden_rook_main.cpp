// The suite program: hands its command line and the registry of the nine
// scenarios to the runner.
#include "golden_rook.hpp"
#include "runner/runner.hpp"

int main(int argc, char** argv) {
    runner::runner_main(runner::arguments_from(argc, argv), golden_registry());
    return runner::exit_success;
}
