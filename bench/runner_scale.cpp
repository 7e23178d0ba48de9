// Runner scale: a synthetic suite of 10,000 and 100,000 tests (trivial, or each
// printing 1 KiB), run serially and on two threads with capture on, beside the
// same 10,000 trivial tests under GoogleTest. Figures: per-test cost, its growth
// from 10k to 100k, and the ratio against GoogleTest.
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

std::string label(const config& c) {
    return std::to_string(c.tests / 1000) + "k " + c.mode + ", " + std::to_string(c.threads) +
           (c.threads == 1 ? " thread" : " threads");
}

}  // namespace

int main() try {
    const std::size_t rounds = bench::rounds_from_environment(15);
    std::vector<config> configs;
    for (const long tests : {10000L, 100000L}) {
        for (const char* mode : {"trivial", "print"}) {
            for (const int threads : {1, 2}) configs.push_back({tests, mode, threads});
        }
    }
    // The start-up cost of a suite program, taken off every run before dividing.
    const config empty{0, "trivial", 1};
    std::vector<bench::variant> variants;
    for (const auto& c : configs) {
        variants.push_back({label(c), [cmd = suite_command(c)] { return bench::run(cmd); }});
    }
    variants.push_back({"empty", [cmd = suite_command(empty)] { return bench::run(cmd); }});
    const bench::command gtest{{BENCH_SCALE_GTEST, "10000"}};
    variants.push_back({"gtest", [&] { return bench::run(gtest); }});

    const auto runs = bench::interleave(variants, rounds);
    const double empty_median = bench::median_seconds(runs[configs.size()]);
    const double gtest_median = bench::median_seconds(runs[configs.size() + 1]);
    std::vector<double> medians;
    std::vector<double> per_test;
    for (std::size_t i = 0; i < configs.size(); ++i) {
        medians.push_back(bench::median_seconds(runs[i]));
        per_test.push_back((medians[i] - empty_median) / static_cast<double>(configs[i].tests));
    }
    const std::string count = std::to_string(rounds) + " interleaved runs each";

    // Per-test cost of every configuration, then its growth from 10k to 100k.
    std::printf("3. runner scale (capture on; per-test = (median - empty-suite median) / N; %s)\n",
                count.c_str());
    for (std::size_t i = 0; i < configs.size(); ++i) {
        std::printf("    %-26s median %-10s per test %s\n", label(configs[i]).c_str(),
                    bench::seconds_text(medians[i]).c_str(),
                    bench::seconds_text(per_test[i]).c_str());
    }
    std::printf("    %-26s median %s\n", "empty suite", bench::seconds_text(empty_median).c_str());
    const std::size_t half = configs.size() / 2;  // the 100k twin of config i is i + half
    for (std::size_t i = 0; i < half; ++i) {
        const config& c = configs[i];
        const double growth = per_test[i + half] / per_test[i];
        const std::string name = "3. growth 10k->100k, " + c.mode + ", " +
                                 std::to_string(c.threads) +
                                 (c.threads == 1 ? " thread" : " threads");
        bench::print_figure(
            name, growth, "<= 1.2", growth <= 1.2,
            {"per test 10k " + bench::seconds_text(per_test[i]) + ", 100k " +
             bench::seconds_text(per_test[i + half]) + "; medians 10k " +
             bench::seconds_text(medians[i]) + ", 100k " + bench::seconds_text(medians[i + half])});
    }
    for (std::size_t i = 0; i < 2; ++i) {  // 10k trivial, one and two threads
        const double ratio = medians[i] / gtest_median;
        const std::string name = "3. vs GoogleTest, 10k trivial, " +
                                 std::to_string(configs[i].threads) +
                                 (configs[i].threads == 1 ? " thread" : " threads");
        bench::print_figure(name, ratio, "<= 3", ratio <= 3,
                            {"runner median " + bench::seconds_text(medians[i]) +
                             ", GoogleTest median " + bench::seconds_text(gtest_median)});
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "runner scale: %s\n", error.what());
    return 1;
}
