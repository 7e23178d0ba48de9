// Suite overhead: the suite program's nine scenarios against the stand-in tool,
// side by side with a plain bash script that makes the same tool runs with the
// same parallelism (every scenario at once, each scenario's runs in order) in
// fresh sandbox homes. The figure is suite time / shell time. In the same rounds,
// a minimal launcher (posix_spawn, the same runs, nothing checked) gives the floor
// of the suite's CPU time: the second figure is suite CPU time / launcher CPU
// time. The case files' tests are left out of the suite's run: the script and the
// launcher make the nine scenarios' runs only.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "measure.hpp"

namespace {

// The tests that the suite lists, without those of its case files: the nine
// scenarios written in code.
std::vector<std::string> scenario_names(const std::string& root) {
    launch::options what{BENCH_SUITE_PROGRAM, {"--list"}, {}};
    what.in = what.err = launch::stream_setting::from(bench::null_device());
    launch::process lister = launch::process::start(what);
    const launch::collected listing = lister.collect();
    bench::reap(lister, "the suite's listing");
    std::vector<std::string> case_tests;
    for (const auto& entry :
         std::filesystem::directory_iterator(root + "/tests/golden/rook/cases")) {
        if (entry.path().extension() == ".case") {
            case_tests.push_back("golden_" + entry.path().stem().native());
        }
    }
    std::vector<std::string> names;
    std::string_view rest(reinterpret_cast<const char*>(listing.out.data()), listing.out.size());
    constexpr std::string_view test_suffix = ": test";
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.ends_with(test_suffix)) continue;
        std::string name(line.substr(0, line.size() - test_suffix.size()));
        if (std::find(case_tests.begin(), case_tests.end(), name) == case_tests.end()) {
            names.push_back(std::move(name));
        }
    }
    if (names.size() != 9) {
        throw std::runtime_error("the suite lists " + std::to_string(names.size()) +
                                 " scenarios outside its case files; the script and the "
                                 "minimal launcher make the runs of nine");
    }
    return names;
}

}  // namespace

int main() try {
    const std::string root = BENCH_PROJECT_ROOT;
    // Nine test threads, so that all nine scenarios run at once as in the script.
    bench::command suite{{BENCH_SUITE_PROGRAM, "--test-threads", "9", "--exact"}};
    for (std::string& name : scenario_names(root)) suite.argv.push_back(std::move(name));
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
