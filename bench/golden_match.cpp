// Figure 5: matching a 100,000-line output against a golden text with 1,000
// wildcards (500 "[..]" within lines, 500 "..." lines), and the time per line
// of a 1,000,000-line output with 10,000 wildcards beside it: matching is
// linear, so what grows is only what memory costs once the texts no longer
// fit in the caches. Both run in this process, interleaved, BENCH_RUNS rounds
// (15 by default); medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "golden_match.hpp"

namespace {

struct texts {
    std::string golden;
    std::string actual;
};

// Line i of the output is "line i: id N" with a number that varies; every
// 200th line's number is a "[..]" in the golden text, and every 200th line,
// 100 lines further on, is replaced by a "..." line there.
texts make_texts(std::size_t lines) {
    texts t;
    unsigned state = 12345;
    for (std::size_t i = 0; i < lines; ++i) {
        state = state * 1103515245u + 12345u;
        const std::string head = "line " + std::to_string(i) + ": id ";
        const std::string id = std::to_string(state >> 8);
        t.actual += head + id + "\n";
        if (i % 200 == 0) {
            t.golden += head + "[..]\n";
        } else if (i % 200 == 100) {
            t.golden += "...\n";
        } else {
            t.golden += head + id + "\n";
        }
    }
    return t;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double time_match(const texts& t) {
    const auto start = std::chrono::steady_clock::now();
    if (!golden::text_matches(t.golden, t.actual)) {
        std::fprintf(stderr, "the golden text does not match\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main() {
    const char* runs_value = std::getenv("BENCH_RUNS");
    const int runs =
        runs_value != nullptr && std::atoi(runs_value) > 0 ? std::atoi(runs_value) : 15;
    const texts large = make_texts(100'000);
    const texts huge = make_texts(1'000'000);
    time_match(large);  // warm-up
    time_match(huge);
    std::vector<double> large_times;
    std::vector<double> huge_times;
    for (int round = 0; round < runs; ++round) {
        if (round % 2 == 0) {
            large_times.push_back(time_match(large));
            huge_times.push_back(time_match(huge));
        } else {
            huge_times.push_back(time_match(huge));
            large_times.push_back(time_match(large));
        }
    }
    const double large_ms = median(large_times);
    const double huge_ms = median(huge_times);
    std::printf(
        "5. wildcard matching, 100,000 lines (%.1f MB) against 1,000 wildcards: %.2f ms "
        "(%.0f MB/s)\n",
        static_cast<double>(large.actual.size()) / 1e6, large_ms,
        static_cast<double>(large.actual.size()) / 1e3 / large_ms);
    std::printf("    per line: 100k lines %.1f ns, 1M lines (10,000 wildcards) %.1f ns\n",
                large_ms * 1e6 / 100'000, huge_ms * 1e6 / 1'000'000);
    std::printf("    medians: 100k lines %.3f ms, 1M lines %.3f ms (%d and %d interleaved runs)\n",
                large_ms, huge_ms, runs, runs);
    return 0;
}
