// Cases at scale: 1,000 and 10,000 generated cases of two tool runs each
// (`rook setup idN`, `rook list`, the golden standard output `idN`) in a scratch
// project root, run by the suite program beside the floor of the same runs
// (bench_spawn_floor: posix_spawn in fresh homes, nothing checked) with the same
// thread count. Figures: the suite's wall and CPU time against the floor's at both
// counts; the 1,000-case figure with 2,000 idle processes beside it against the
// figure without them; and the suite against a plain bash script per case under
// `xargs -P` and against cram, on the same cases.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "measure.hpp"

namespace {

namespace fs = std::filesystem;

const std::string root_dir = BENCH_PROJECT_ROOT;
// Built from root_dir, which must stay defined above it: globals in one source file are
// initialised in order of definition.
const std::string tool = root_dir + "/target/debug/rook.exe";

// The number is padded to five digits, so names up to 99999 have one width and sort in numeric
// order: case 1 is scale_00001.
std::string case_name(long i) {
    char name[32];
    std::snprintf(name, sizeof name, "scale_%05ld", i);
    return name;
}

std::string case_id(long i) {
    char id[32];
    std::snprintf(id, sizeof id, "id%05ld", i);
    return id;
}

// A generated set of `count` cases under `dir`: a project root for the suite
// (`root/tests/golden/rook/cases/`), the names for xargs, and one cram file a
// case (`cram/`, beside a copy of the peers' lib.sh).
struct generated {
    fs::path dir;
    fs::path cases;
    long count;

    // Needs a fresh folder: copy_file throws if lib.sh is already there. Files are written once
    // here; the methods below only build commands that refer to them.
    generated(const fs::path& where, long n)
        : dir(where), cases(where / "root/tests/golden/rook/cases"), count(n) {
        fs::create_directories(cases);
        fs::create_directories(dir / "cram");
        fs::copy_file(root_dir + "/bench/peers/lib.sh", dir / "lib.sh");
        const std::string cram_template = bench::read_file(root_dir + "/bench/peers/scale.t");
        std::string names;
        for (long i = 0; i < n; ++i) {
            const std::string name = case_name(i);
            const std::string id = case_id(i);
            // Two tool runs, but the golden output below is the id alone, so the case passes only
            // if setup adds nothing to standard output and list prints just that id.
            bench::write_file(cases / (name + ".case"), "$ rook setup " + id + "\n$ rook list\n");
            bench::write_file(cases / (name + ".exitcode"), "0\n");
            bench::write_file(cases / (name + ".stdout"), id + "\n");
            std::string cram = cram_template;
            // The search restarts at the beginning after each replacement. It ends because the
            // inserted id is lower case and so never contains "ID" again.
            for (std::size_t at; (at = cram.find("ID")) != std::string::npos;)
                cram.replace(at, 2, id);
            bench::write_file(dir / "cram" / (name + ".t"), cram);
            // One name a line for xargs; the names contain no blanks or quotes, so xargs passes
            // each one whole.
            names += name + "\n";
        }
        bench::write_file(dir / "names", names);
    }

    // The variables are set through env, so they reach only the suite program and its children,
    // not this process or the other commands.
    bench::command suite(int threads) const {
        return {{"env", "GOLDEN_ROOK_PROJECT_ROOT=" + (dir / "root").native(),
                 "ROOK_BINARY=" + tool, BENCH_SUITE_PROGRAM, "--test-threads",
                 std::to_string(threads), "golden_scale_"}};
    }
    // Reads none of the generated files; only the number of cases is passed, so it must equal the
    // number the suite runs.
    bench::command floor(int threads) const {
        return {{BENCH_SPAWN_FLOOR, tool, std::to_string(count), std::to_string(threads)}};
    }
    // With `-n 1` xargs starts one bash per name and appends the name after the tool and the cases
    // folder, with at most `threads` of them at a time.
    bench::command shell(int threads) const {
        return {{"xargs", "-a", (dir / "names").native(), "-P", std::to_string(threads), "-n", "1",
                 "bash", root_dir + "/bench/peers/scale_case.sh", tool, cases.native()}};
    }
    bench::command cram() const {
        return {{"env", "ROOK_BENCH_TOOL=" + tool, "ROOK_BENCH_GOLDEN=" + cases.native(), "cram3",
                 "--shell=bash", "--quiet", (dir / "cram").native()}};
    }
};

// Idle processes beside the benchmark's runs (children that wait for a signal),
// ended and collected with the object.
class idle_processes {
  public:
    explicit idle_processes(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t id = ::fork();
            // The child must never leave this loop: returning would make it carry on with a second
            // copy of the benchmark.
            if (id == 0) {
                while (true) ::pause();
            }
            if (id < 0) throw std::runtime_error("cannot start an idle process");
            ids_.push_back(id);
        }
    }
    // A copy would hold the same process ids, and both objects would signal and collect them.
    idle_processes(const idle_processes&) = delete;
    idle_processes& operator=(const idle_processes&) = delete;
    ~idle_processes() {
        // All are signalled before any is waited for, so they end side by side instead of one by
        // one.
        for (const pid_t id : ids_) ::kill(id, SIGKILL);
        for (const pid_t id : ids_) {
            int status = 0;
            // Collecting each child removes its process table entry, so later runs do not have
            // leftovers beside them. A wait interrupted by a signal is repeated; any other error
            // moves on to the next child.
            while (::waitpid(id, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

  private:
    std::vector<pid_t> ids_;
};

// The suite, the shell script and cram each pass on three generated cases and
// fail once one case's golden standard output holds a byte more.
void check_checkers(const fs::path& where, int threads) {
    const generated small(where, 3);
    // These commands hold paths, not file contents, so the same three can be run again after the
    // files change.
    const bench::named_commands checkers{
        {"suite", small.suite(threads)}, {"shell", small.shell(threads)}, {"cram", small.cram()}};
    bench::expect_all_pass(checkers, "the generated cases");
    const std::string name = case_name(1);
    // The golden file of the middle case now reads id00001x while the tool still gives id00001. A
    // checker that passes here is not comparing output, and its time would mean nothing.
    bench::write_file(small.cases / (name + ".stdout"), case_id(1) + "x\n");
    std::string cram = bench::read_file(small.dir / "cram" / (name + ".t"));
    // The two leading spaces and the newline pick out a line that holds just the id, not a command
    // that mentions it. The replaced length is 2 + 7 = 9, which leaves the newline in place. If no
    // such line exists, replace throws and the benchmark stops.
    cram.replace(cram.rfind("  " + case_id(1) + "\n"), 2 + case_id(1).size(),
                 "  " + case_id(1) + "x");
    bench::write_file(small.dir / "cram" / (name + ".t"), cram);
    bench::expect_all_fail(checkers, "a golden output changed");
    std::printf(
        "checked: the suite, the shell script and cram pass on the generated cases and fail "
        "with one golden output changed\n");
}

}  // namespace

int main() try {
    // hardware_concurrency may return 0 when the count is unknown; the default is then one thread.
    const int threads = static_cast<int>(bench::count_from_environment(
        "BENCH_SCALE_THREADS", std::max(1u, std::thread::hardware_concurrency())));
    const std::size_t rounds = bench::count_from_environment("BENCH_SCALE_RUNS", 5);
    const std::size_t big_rounds = bench::count_from_environment("BENCH_SCALE_10K_RUNS", 2);
    const std::size_t cram_rounds = bench::count_from_environment("BENCH_SCALE_CRAM_RUNS", 2);
    constexpr int idle_count = 2000;
    const bench::scratch_folder scratch("scale-cases", "a scratch folder for the generated cases");
    // Runs before the large sets are generated, so a checker that does not work stops the
    // benchmark early.
    check_checkers(scratch.path / "check", threads);
    const generated thousand(scratch.path / "1000", 1000);
    const generated ten_thousand(scratch.path / "10000", 10000);
    const auto busy = [](const bench::command& cmd) {
        // The idle processes live until the run has returned, so starting and ending them falls
        // outside the time that run measures. Each busy run gets a new set.
        const idle_processes idle(idle_count);
        return bench::run(cmd);
    };
    // The figures below refer to these entries by position, 0 for the suite up to 7 for the
    // 10,000-case floor, so a new entry belongs at the end. The lambdas refer to the generated
    // sets, which must outlive the runs.
    const std::vector<bench::variant> variants{
        {"suite", [&] { return bench::run(thousand.suite(threads)); }},
        {"floor", [&] { return bench::run(thousand.floor(threads)); }},
        {"suite busy", [&] { return busy(thousand.suite(threads)); }},
        {"floor busy", [&] { return busy(thousand.floor(threads)); }},
        {"shell", [&] { return bench::run(thousand.shell(threads)); }},
        {"cram", [&] { return bench::run(thousand.cram()); }, cram_rounds},
        {"suite 10k", [&] { return bench::run(ten_thousand.suite(threads)); }, big_rounds},
        {"floor 10k", [&] { return bench::run(ten_thousand.floor(threads)); }, big_rounds},
    };
    const auto runs = bench::interleave(variants, rounds);
    // A ratio of two medians, not a median of per-round ratios, so the two sides may have
    // different numbers of runs, as the suite and cram do.
    const auto wall = [&](std::size_t a, std::size_t b) {
        return bench::median_seconds(runs[a]) / bench::median_seconds(runs[b]);
    };
    const auto cpu = [&](std::size_t a, std::size_t b) {
        return bench::median_cpu_seconds(runs[a]) / bench::median_cpu_seconds(runs[b]);
    };
    const std::string setting = std::to_string(threads) + " threads, 2 runs a case";
    // Kept because the 10,000-case and busy figures below are judged against it.
    const double w1 = wall(0, 1);
    const double c1 = cpu(0, 1);
    bench::print_figure("7. scale, 1,000 cases (suite / spawn floor wall time)", w1, "<= 1.5",
                        w1 <= 1.5,
                        {setting, bench::medians_text("suite", runs[0], "floor", runs[1])});
    bench::print_figure("7b. scale, 1,000 cases (suite / spawn floor CPU time)", c1, "<= 1.3",
                        c1 <= 1.3, {setting});
    const double w10 = wall(6, 7);
    const double c10 = cpu(6, 7);
    const std::string fewer = std::to_string(big_rounds) + " of the rounds";
    // Both limits apply: if the 1,000-case ratio is 1.20, the bound is 1.26, and 1.30 misses
    // although it is below 1.5.
    bench::print_figure(
        "7c. scale, 10,000 cases (suite / spawn floor wall time)", w10,
        "<= 1.5, and not above 1,000 cases' by more than 5%", w10 <= 1.5 && w10 <= w1 * 1.05,
        {setting + ", " + fewer, bench::medians_text("suite", runs[6], "floor", runs[7])});
    bench::print_figure("7d. scale, 10,000 cases (suite / spawn floor CPU time)", c10,
                        "<= 1.3, and not above 1,000 cases' by more than 5%",
                        c10 <= 1.3 && c10 <= c1 * 1.05, {setting + ", " + fewer});
    // A ratio of ratios, so a slowdown shared by suite and floor cancels out. If the busy suite
    // takes 6 s against a busy floor of 5 s, that is 1.2; with a figure of 1.25 without idle
    // processes the result is 0.96.
    const double wb = wall(2, 3) / w1;
    const double cb = cpu(2, 3) / c1;
    bench::print_figure(
        "7e. busy machine, 1,000 cases with 2,000 idle processes (figure 7 with them / without)",
        wb, "<= 1.1", wb <= 1.1,
        {bench::ratio_line("CPU figure with them / without:", cb),
         bench::ratio_line("suite time with them / without:", wall(2, 0)),
         bench::medians_text("suite busy", runs[2], "floor busy", runs[3])});
    const double ws = wall(0, 4);
    bench::print_figure("7f. peers at scale, 1,000 cases (suite / bash script under xargs -P time)",
                        ws, "< 1.0", ws < 1.0,
                        {bench::ratio_line("suite CPU / shell CPU", cpu(0, 4)),
                         bench::medians_text("suite", runs[0], "shell", runs[4])});
    // The suite uses `threads` threads while cram works through its files serially, so wall time
    // favours the suite on several cores; the CPU ratio is printed beside it for that reason.
    const double wc = wall(0, 5);
    bench::print_figure(
        "7g. peers at scale, 1,000 cases (suite / cram time)", wc, "< 1.0", wc < 1.0,
        {bench::ratio_line("suite CPU / cram CPU", cpu(0, 5)),
         "cram runs the files one after another; " + std::to_string(cram_rounds) + " of the rounds",
         bench::medians_text("suite", runs[0], "cram", runs[5])});
    // A missed target does not change the exit status; only an exception gives 1.
    return 0;
} catch (const std::exception& error) {
    // By the time this handler runs, main's locals have been destroyed, so only the exception
    // itself can be used here.
    std::fprintf(stderr, "scale cases: %s\n", error.what());
    return 1;
}
