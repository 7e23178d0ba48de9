// Suite overhead: the full nine-scenario run of the suite program against the
// stand-in tool, side by side with a plain bash script that makes the same tool
// runs with the same parallelism (every scenario at once, each scenario's runs in
// order) in fresh sandbox homes. The figure is suite time / shell time. In the
// same rounds, a minimal launcher (posix_spawn, the same runs, nothing checked)
// gives the floor of the suite's CPU time: the second figure is suite CPU time /
// launcher CPU time.
#include <cstdio>
#include <exception>
#include <string>

#include "measure.hpp"

int main() try {
    const std::string root = BENCH_PROJECT_ROOT;
    // Nine test threads, so that all nine scenarios run at once as in the script.
    const bench::command suite{{BENCH_SUITE_PROGRAM, "--test-threads", "9"}};
    const bench::command shell{{"bash", root + "/bench/suite_overhead.sh",
                                root + "/target/debug/rook.exe", root + "/tests/golden/rook"}};
    const bench::command launcher{{BENCH_MINIMAL_LAUNCHER, root + "/target/debug/rook.exe"}};
    const auto runs = bench::interleave({{"suite", [&] { return bench::run(suite); }},
                                         {"shell", [&] { return bench::run(shell); }},
                                         {"launcher", [&] { return bench::run(launcher); }}},
                                        bench::rounds_from_environment());
    const double ratio = bench::median_seconds(runs[0]) / bench::median_seconds(runs[1]);
    bench::print_figure("1. suite overhead (suite / shell time)", ratio, "<= 1.0", ratio <= 1.0,
                        {"9 scenarios in parallel, 11 tool runs (9 direct, 2 bash -c pipelines)",
                         bench::medians_text("suite", runs[0], "shell", runs[1])});
    const double cpu_ratio =
        bench::median_cpu_seconds(runs[0]) / bench::median_cpu_seconds(runs[2]);
    bench::print_figure(
        "1b. suite CPU (suite / minimal launcher CPU time)", cpu_ratio, "<= 1.1", cpu_ratio <= 1.1,
        {"the same 11 runs with posix_spawn in fresh homes, nothing checked, streams to /dev/null",
         bench::medians_text("suite", runs[0], "launcher", runs[2])});
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "suite overhead: %s\n", error.what());
    return 1;
}
