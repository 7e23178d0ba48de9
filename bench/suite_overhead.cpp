// Suite overhead: the full nine-scenario run of the suite program against the
// stand-in tool, side by side with a plain bash script that makes the same tool
// runs with the same parallelism (every scenario at once, each scenario's runs in
// order) in fresh sandbox homes. The figure is suite time / shell time.
#include <cstdio>
#include <exception>
#include <string>

#include "measure.hpp"

#ifndef BENCH_SUITE_PROGRAM
#error "BENCH_SUITE_PROGRAM must name the suite program"
#endif

int main() try {
    const std::string root = BENCH_PROJECT_ROOT;
    const std::size_t rounds = bench::rounds_from_environment(15);
    // Nine test threads, so that all nine scenarios run at once as in the script.
    const bench::command suite{{BENCH_SUITE_PROGRAM, "--test-threads", "9"}};
    const bench::command shell{{"bash", root + "/bench/suite_overhead.sh",
                                root + "/target/debug/rook.exe", root + "/tests/golden/rook"}};
    const auto runs = bench::interleave({{"suite", [&] { return bench::run(suite); }},
                                         {"shell", [&] { return bench::run(shell); }}},
                                        rounds);
    const double suite_median = bench::median_seconds(runs[0]);
    const double shell_median = bench::median_seconds(runs[1]);
    const double ratio = suite_median / shell_median;
    bench::print_figure("1. suite overhead (suite / shell time)", ratio, "<= 1.0", ratio <= 1.0,
                        {"suite median " + bench::seconds_text(suite_median) + ", shell median " +
                         bench::seconds_text(shell_median) + " (" + std::to_string(rounds) +
                         " interleaved runs each, 9 scenarios in parallel)"});
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "suite overhead: %s\n", error.what());
    return 1;
}
