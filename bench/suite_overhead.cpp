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
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "measure.hpp"

namespace {

// The tests that the suite lists, without those of its case files,
// transcripts and checked documents: the nine scenarios written in code.
std::vector<std::string> scenario_names(const std::string& root) {
    launch::options what{BENCH_SUITE_PROGRAM, {"--list"}, {}};
    what.in = what.err = launch::stream_setting::from(bench::null_device());
    launch::process lister = launch::process::start(what);
    const launch::collected listing = lister.collect();
    bench::reap(lister, "the suite's listing");
    std::vector<std::string> case_tests;
    for (const auto& entry :
         std::filesystem::directory_iterator(root + "/tests/golden/rook/cases")) {
        if (entry.path().extension() == ".case" || entry.path().extension() == ".md") {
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
        if (std::find(case_tests.begin(), case_tests.end(), name) == case_tests.end() &&
            !name.starts_with("golden_doc_")) {
            names.push_back(std::move(name));
        }
    }
    if (names.size() != 9) {
        throw std::runtime_error(
            "the suite lists " + std::to_string(names.size()) +
            " scenarios outside its case files, transcripts and documents; the script and the "
            "minimal launcher make the runs of nine");
    }
    return names;
}

// A peer: its name in the printout and the way to run it on the peers' folder given.
struct peer {
    std::string name;
    std::function<bench::command(const std::string& peers)> command_in;
};

std::vector<peer> peers() {
    return {
        {"cram",
         [](const std::string& dir) {
             return bench::command{{"cram3", "--shell=bash", "--quiet", dir + "/cram"}};
         }},
        {"shelltestrunner",
         [](const std::string& dir) {
             return bench::command{{"shelltest", "--threads=2", dir + "/scenarios.test"}};
         }},
        {"bats",
         [](const std::string& dir) {
             return bench::command{{"bats", dir + "/scenarios.bats"}};
         }},
        {"bats --jobs 2",
         [](const std::string& dir) {
             return bench::command{{"bats", "--jobs", "2", dir + "/scenarios.bats"}};
         }},
    };
}

// Each peer must pass on the golden files as they are, and fail on a scratch copy
// of them with any one golden file changed (an exit code file holding another
// code, a standard output file with a byte more); the peers run from a scratch
// copy too, since cram writes its failures beside its test files.
void check_peers(const std::string& root) {
    const std::filesystem::path golden = root + "/tests/golden/rook";
    std::vector<std::filesystem::path> golden_files;
    // The nine's golden files (the folder also holds the documents list).
    for (const auto& entry : std::filesystem::directory_iterator(golden)) {
        const std::filesystem::path extension = entry.path().extension();
        if (entry.is_regular_file() &&
            (extension == ".exitcode" || extension == ".stdout" || extension == ".stderr")) {
            golden_files.push_back(entry.path().filename());
        }
    }
    std::sort(golden_files.begin(), golden_files.end());
    const bench::scratch_folder scratch("peer-check", "a scratch folder for the peers' checks");
    const std::filesystem::path scratch_peers = scratch.path / "peers";
    const std::filesystem::path scratch_golden = scratch.path / "golden";
    std::filesystem::copy(root + "/bench/peers", scratch_peers,
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directory(scratch_golden);
    for (const peer& p : peers()) {
        if (!bench::passes(p.command_in(root + "/bench/peers")))
            throw std::runtime_error("the " + p.name + " peer fails on the stand-in tool");
        for (const auto& changed : golden_files) {
            for (const auto& file : golden_files) {
                std::filesystem::copy_file(golden / file, scratch_golden / file,
                                           std::filesystem::copy_options::overwrite_existing);
            }
            {
                std::ofstream out(scratch_golden / changed, changed.extension() == ".exitcode"
                                                                ? std::ios::trunc
                                                                : std::ios::app);
                out << (changed.extension() == ".exitcode" ? "97\n" : "x");
            }
            bench::command cmd{{"env", "ROOK_BENCH_GOLDEN=" + scratch_golden.native(),
                                "ROOK_BENCH_PEERS=" + scratch_peers.native()}};
            for (auto& arg : p.command_in(scratch_peers.native()).argv)
                cmd.argv.push_back(std::move(arg));
            if (bench::passes(cmd)) {
                throw std::runtime_error("the " + p.name + " peer passes with " + changed.native() +
                                         " changed: it does not check it");
            }
        }
    }
    std::printf(
        "peers checked: each passes on the stand-in tool and fails with any one of the "
        "%zu golden files changed\n",
        golden_files.size());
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
    // What the peers read: the tool, the golden files and their own folder.
    ::setenv("ROOK_BENCH_TOOL", (root + "/target/debug/rook.exe").c_str(), 1);
    ::setenv("ROOK_BENCH_GOLDEN", (root + "/tests/golden/rook").c_str(), 1);
    ::setenv("ROOK_BENCH_PEERS", (root + "/bench/peers").c_str(), 1);
    check_peers(root);
    std::vector<bench::variant> variants{{"suite", [&] { return bench::run(suite); }},
                                         {"shell", [&] { return bench::run(shell); }},
                                         {"launcher", [&] { return bench::run(launcher); }}};
    const std::vector<peer> peer_list = peers();
    for (const peer& p : peer_list) {
        variants.push_back(
            {p.name, [cmd = p.command_in(root + "/bench/peers")] { return bench::run(cmd); }});
    }
    const auto runs = bench::interleave(variants, bench::rounds_from_environment());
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
    for (std::size_t i = 0; i < peer_list.size(); ++i) {
        const auto& peer_runs = runs[3 + i];
        const double time_ratio = bench::median_seconds(runs[0]) / bench::median_seconds(peer_runs);
        const double peer_cpu_ratio =
            bench::median_cpu_seconds(runs[0]) / bench::median_cpu_seconds(peer_runs);
        char cpu_line[96];
        std::snprintf(cpu_line, sizeof cpu_line, "suite CPU / %s CPU %.3f",
                      peer_list[i].name.c_str(), peer_cpu_ratio);
        bench::print_figure(
            "1c. suite / " + peer_list[i].name + " time", time_ratio, "<= 1.0", time_ratio <= 1.0,
            {cpu_line, bench::medians_text("suite", runs[0], peer_list[i].name, peer_runs)});
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "suite overhead: %s\n", error.what());
    return 1;
}
