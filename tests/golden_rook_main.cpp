#include "runner/runner.hpp"

runner::test_registry golden_registry();

int main(int argc, char** argv) {
    runner::runner_main(runner::arguments_from(argc, argv), golden_registry());
    return runner::exit_success;
}
