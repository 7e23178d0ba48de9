// Runner scale: a synthetic suite of 10,000 and 100,000 tests (trivial, or each
// printing 1 KiB), run serially and on two threads with capture on, beside the
// floor of a thread per test (bench_thread_floor: one named thread per test and
// the same hand-over, nothing else). Figures: per-test cost, its growth from 10k to
// 100k, and the per-test cost against the floor's; the same 10,000 trivial tests
// under GoogleTest, which runs no thread per test, are shown for information.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "measure.hpp"

namespace {

struct config {
    long tests;
    std::string mode;  // trivial or print
    int threads;
};

bench::command suite_command(const config& c) {
    return {{BENCH_SCALE_SUITE, std::to_string(c.tests), c.mode, "--test-threads",
             std::to_string(c.threads)}};
}

std::string threads_text(int threads) {
    return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

std::string label(const config& c) {
    return std::to_string(c.tests / 1000) + "k " + c.mode + ", " + threads_text(c.threads);
}

std::string ratio_text(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ratio);
    return text;
}

}  // namespace

int main() try {
    const std::size_t rounds = bench::rounds_from_environment();
    // The four 100k configurations run in every round like the others by default.
    // A 100k run starts 100,000 threads and takes seconds, so BENCH_LARGE_RUNS may
    // ask for fewer, spread evenly over the rounds, for a quick look; figures from
    // fewer than 15 runs of each side are not to be relied on.
    const std::size_t large_runs =
        std::min(rounds, bench::count_from_environment("BENCH_LARGE_RUNS", rounds));
    std::vector<config> configs;
    for (const long tests : {10000L, 100000L}) {
        for (const char* mode : {"trivial", "print"}) {
            for (const int threads : {1, 2}) configs.push_back({tests, mode, threads});
        }
    }
    std::vector<bench::variant> variants;
    for (const auto& c : configs) {
        variants.push_back({label(c), [cmd = suite_command(c)] { return bench::run(cmd); },
                            c.tests > 10000 ? large_runs : 0});
    }
    // The start-up cost of a suite program, taken off every run before dividing.
    variants.push_back(
        {"empty", [cmd = suite_command({0, "trivial", 1})] { return bench::run(cmd); }});
    const bench::command gtest{{BENCH_SCALE_GTEST, "10000"}};
    variants.push_back({"gtest", [&] { return bench::run(gtest); }});
    // The floor of the 10k configurations, and its start-up cost.
    const std::size_t floor_first = variants.size();
    for (std::size_t i = 0; i < configs.size() / 2; ++i) {
        const config& c = configs[i];
        variants.push_back(
            {"floor " + label(c),
             [cmd = bench::command{{BENCH_THREAD_FLOOR, std::to_string(c.tests), c.mode,
                                    std::to_string(c.threads)}}] { return bench::run(cmd); }});
    }
    const std::size_t floor_empty = variants.size();
    variants.push_back({"floor empty", [cmd = bench::command{{BENCH_THREAD_FLOOR, "0", "trivial",
                                                              "1"}}] { return bench::run(cmd); }});

    const auto runs = bench::interleave(variants, rounds);
    const auto& empty_runs = runs[configs.size()];
    const auto& gtest_runs = runs[configs.size() + 1];
    const double empty_median = bench::median_seconds(empty_runs);
    const double empty_cpu = bench::median_cpu_seconds(empty_runs);
    std::vector<double> per_test;
    std::vector<double> cpu_per_test;
    std::printf(
        "3. runner scale, capture on; per test = (median - empty-suite median) / N\n"
        "    %-30s %-6s %-12s %-12s %-12s %s\n",
        "configuration", "runs", "wall median", "per test", "CPU median", "CPU per test");
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const double n = static_cast<double>(configs[i].tests);
        const double wall = bench::median_seconds(runs[i]);
        const double cpu = bench::median_cpu_seconds(runs[i]);
        per_test.push_back((wall - empty_median) / n);
        cpu_per_test.push_back((cpu - empty_cpu) / n);
        std::printf("    %-30s %-6zu %-12s %-12s %-12s %s\n", label(configs[i]).c_str(),
                    runs[i].size(), bench::seconds_text(wall).c_str(),
                    bench::seconds_text(per_test[i]).c_str(), bench::seconds_text(cpu).c_str(),
                    bench::seconds_text(cpu_per_test[i]).c_str());
    }
    std::printf("    %-30s %-6zu %-12s %-12s %s\n", "empty suite", empty_runs.size(),
                bench::seconds_text(empty_median).c_str(), "",
                bench::seconds_text(empty_cpu).c_str());
    const double floor_empty_median = bench::median_seconds(runs[floor_empty]);
    const double floor_empty_cpu = bench::median_cpu_seconds(runs[floor_empty]);
    std::vector<double> floor_per_test;
    std::vector<double> floor_cpu_per_test;
    for (std::size_t i = 0; i < configs.size() / 2; ++i) {
        const auto& floor_runs = runs[floor_first + i];
        const double n = static_cast<double>(configs[i].tests);
        const double wall = bench::median_seconds(floor_runs);
        const double cpu = bench::median_cpu_seconds(floor_runs);
        floor_per_test.push_back((wall - floor_empty_median) / n);
        floor_cpu_per_test.push_back((cpu - floor_empty_cpu) / n);
        std::printf(
            "    %-30s %-6zu %-12s %-12s %-12s %s\n", ("floor " + label(configs[i])).c_str(),
            floor_runs.size(), bench::seconds_text(wall).c_str(),
            bench::seconds_text(floor_per_test[i]).c_str(), bench::seconds_text(cpu).c_str(),
            bench::seconds_text(floor_cpu_per_test[i]).c_str());
    }
    std::printf("    %-30s %-6zu %-12s %-12s %s\n", "floor, no tests", runs[floor_empty].size(),
                bench::seconds_text(floor_empty_median).c_str(), "",
                bench::seconds_text(floor_empty_cpu).c_str());
    std::printf("    %-30s %-6zu %-12s %-12s %s\n", "GoogleTest, 10k trivial", gtest_runs.size(),
                bench::seconds_text(bench::median_seconds(gtest_runs)).c_str(), "",
                bench::seconds_text(bench::median_cpu_seconds(gtest_runs)).c_str());

    const std::size_t half = configs.size() / 2;  // the 100k twin of config i is i + half
    for (std::size_t i = 0; i < half; ++i) {
        const config& c = configs[i];
        const double growth = per_test[i + half] / per_test[i];
        bench::print_figure(
            "3. growth 10k->100k, " + c.mode + ", " + threads_text(c.threads), growth, "<= 1.2",
            growth <= 1.2,
            {"per test: 10k " + bench::seconds_text(per_test[i]) + ", 100k " +
                 bench::seconds_text(per_test[i + half]) + "; CPU per test growth " +
                 ratio_text(cpu_per_test[i + half] / cpu_per_test[i]),
             bench::medians_text("10k", runs[i], "100k", runs[i + half])});
    }
    for (std::size_t i = 0; i < half; ++i) {  // the 10k configurations against the floor
        const config& c = configs[i];
        const double ratio = per_test[i] / floor_per_test[i];
        bench::print_figure(
            "3. per test vs thread floor, 10k " + c.mode + ", " + threads_text(c.threads), ratio,
            "<= 1.05", ratio <= 1.05,
            {"per test: runner " + bench::seconds_text(per_test[i]) + ", floor " +
                 bench::seconds_text(floor_per_test[i]) + "; CPU per test ratio " +
                 ratio_text(cpu_per_test[i] / floor_cpu_per_test[i]),
             bench::medians_text("runner", runs[i], "floor", runs[floor_first + i])});
    }
    for (std::size_t i = 0; i < 2; ++i) {  // 10k trivial, one and two threads
        const double ratio = bench::median_seconds(runs[i]) / bench::median_seconds(gtest_runs);
        std::printf("3. for information: runner / GoogleTest, 10k trivial, %s: %.3f\n    %s\n",
                    threads_text(configs[i].threads).c_str(), ratio,
                    bench::medians_text("runner", runs[i], "GoogleTest", gtest_runs).c_str());
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "runner scale: %s\n", error.what());
    return 1;
}
