// What every benchmark program shares: starting a program and timing it to its
// end, interleaved rounds of several variants, medians, and the printed figure.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launch/process.hpp"

namespace bench {

// One finished run: wall-clock seconds from start to the last process reaped,
// the largest resident set of the processes it waited for, in KiB, and the CPU
// seconds (user and system) that they used. On a busy machine the CPU time shows
// what the wall time would be without waiting for a processor.
struct sample {
    double seconds = 0;
    long max_rss_kib = 0;
    double cpu_seconds = 0;
};

// What a reaped process used.
struct usage {
    long max_rss_kib = 0;
    double cpu_seconds = 0;
};

// A program and its arguments; it inherits the benchmark's environment. A bare
// program name is looked up on the search path.
struct command {
    std::vector<std::string> argv;
};

// True when `cmd` ends with status 0, its streams on /dev/null.
bool passes(const command& cmd);

// A generated file written whole, and read back; each throws
// std::runtime_error naming the file when it cannot.
void write_file(const std::filesystem::path& file, const std::string& text);
std::string read_file(const std::filesystem::path& file);

// The checkers a figure compares, by name ("suite", "cram").
using named_commands = std::vector<std::pair<std::string, command>>;
// Throws std::runtime_error "the NAME fails on INPUT" for the first checker
// that does not pass: a figure measures only checkers that pass on its input.
void expect_all_pass(const named_commands& checkers, const std::string& input);
// Throws std::runtime_error "the NAME passes with CHANGE" for the first checker
// that passes: each must see the change made to its expected output.
void expect_all_fail(const named_commands& checkers, const std::string& change);

// "WHAT 1.234": a ratio printed under a figure for information.
std::string ratio_line(const std::string& what, double ratio);

// A new folder in the temporary directory, named from `prefix` and six random
// characters, removed with everything in it when the object goes. Throws
// std::runtime_error naming `what` when it cannot be made.
class scratch_folder {
  public:
    scratch_folder(const std::string& prefix, const std::string& what);
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    ~scratch_folder();
    std::filesystem::path path;
};

// /dev/null, opened once for the whole process (close-on-exec).
int null_device();

// Starts `cmd` with the given descriptors as its standard streams (no other
// descriptor passes on). Throws std::runtime_error when it cannot be started.
launch::process spawn(const command& cmd, int in, int out, int err);

// Waits for the process and releases it; throws std::runtime_error unless it
// ended with status 0.
usage reap(launch::process& started, const std::string& what);

// Runs `cmd` to its end, its standard streams on /dev/null. Throws std::runtime_error when it
// cannot be started or ends with anything but status 0, since a failed run measures nothing.
sample run(const command& cmd);

// A measured variant: a name for the printout and the way to take one sample.
struct variant {
    std::string name;
    std::function<sample()> take;
    // A costly variant may run in only `runs` of the rounds (0: in every round),
    // spread evenly over them, so that its fewer samples still cover the whole
    // measurement like the others'.
    std::size_t runs = 0;
};

// All samples of every variant, in the order the variants were given.
using samples = std::vector<std::vector<sample>>;

// Takes one warm-up sample of each variant (discarded), then `rounds` rounds in
// which each variant runs once (a variant with fewer `runs` only in that many of
// them); the order of the variants rotates from round to round, so that no
// variant always follows the same neighbour.
samples interleave(const std::vector<variant>& variants, std::size_t rounds);

double median_seconds(const std::vector<sample>& runs);
double median_cpu_seconds(const std::vector<sample>& runs);
long median_rss_kib(const std::vector<sample>& runs);
long max_rss_kib(const std::vector<sample>& runs);

// A positive count from the environment variable `name`, else `fallback`.
std::size_t count_from_environment(const char* name, std::size_t fallback);

// The number of rounds: BENCH_RUNS, 15 by default.
inline std::size_t rounds_from_environment() {
    return count_from_environment("BENCH_RUNS", 15);
}

// Prints one figure: its name, value, target and whether it is met, then the
// medians it came from.
void print_figure(const std::string& name, double value, const std::string& target_text, bool met,
                  const std::vector<std::string>& detail_lines);

std::string seconds_text(double seconds);

// The wall-clock and CPU medians of two sample sets named `a` and `b`, and how
// many runs each holds.
std::string medians_text(const std::string& a, const std::vector<sample>& a_runs,
                         const std::string& b, const std::vector<sample>& b_runs);

}  // namespace bench
