/*
 * Starts a program, times it until it is reaped, and turns the collected samples into medians and
 * printed figures. A single run passes through spawn and then reap. Both report failure as
 * std::runtime_error, which passes turns into false and run lets through to its caller. interleave
 * knows nothing of processes: it only calls each variant's take function and files the samples
 * under the variant's index, which the median functions then reduce. The descriptor of /dev/null
 * is the only state kept between calls.
 */
#include "measure.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace bench {
namespace {

std::string joined(const std::vector<std::string>& argv) {
    std::string text;
    for (const auto& arg : argv) text += (text.empty() ? "" : " ") + arg;
    return text;
}

}  // namespace

int null_device() {
    // Opened on the first call and kept for the life of the process, so callers must not close the
    // descriptor they get. A failed open is not retried: fd stays negative and later calls throw
    // too.
    static const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot open /dev/null: ") + std::strerror(errno));
    return fd;
}

launch::process spawn(const command& cmd, int in, int out, int err) {
    // An empty argv makes at(0) throw std::out_of_range here, outside the try block, so it is not
    // reported as a failed start.
    launch::options what{cmd.argv.at(0), {cmd.argv.begin() + 1, cmd.argv.end()}, {}};
    what.in = launch::stream_setting::from(in);
    what.out = launch::stream_setting::from(out);
    what.err = launch::stream_setting::from(err);
    try {
        return launch::process::start(what);
    } catch (const std::system_error& error) {
        throw std::runtime_error("cannot start " + joined(cmd.argv) + ": " +
                                 error.code().message());
    }
}

usage reap(launch::process& started, const std::string& what) {
    launch::exit_status status;
    try {
        status = started.release();
    } catch (const std::system_error& error) {
        throw std::runtime_error("cannot wait for " + what + ": " + error.code().message());
    }
    // code is empty when a signal ended the process. An empty optional compares unequal to 0, so
    // that case enters this branch too and is reported by its signal number.
    if (status.code != 0) {
        throw std::runtime_error(what + " ended with " +
                                 (status.code ? "status " + std::to_string(*status.code)
                                              : "signal " + std::to_string(status.signal)));
    }
    return {status.max_rss_kib, status.cpu_seconds};
}

sample run(const command& cmd) {
    // Fetched before the clock starts, so that opening the device is not counted in the first run.
    const int null = null_device();
    const auto start = std::chrono::steady_clock::now();
    launch::process started = spawn(cmd, null, null, null);
    const usage used = reap(started, joined(cmd.argv));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count(), used.max_rss_kib, used.cpu_seconds};
}

samples interleave(const std::vector<variant>& variants, std::size_t rounds) {
    for (const auto& v : variants) v.take();  // warm-up: caches, page cache, lazy binding
    samples result(variants.size());
    for (std::size_t round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < variants.size(); ++k) {
            // The starting variant moves on by one each round: three variants run as 0 1 2, then 1
            // 2 0, then 2 0 1. Results are stored by i, not k, so they keep the order of variants.
            const std::size_t i = (round + k) % variants.size();
            // A variant limited to `runs` of the rounds runs in round r when
            // floor(r * runs / rounds) steps up at r + 1: exactly `runs` rounds
            // in all, evenly apart, the last round among them.
            const std::size_t wanted =
                variants[i].runs == 0 ? rounds : std::min(variants[i].runs, rounds);
            // Multiplying before dividing matters, as the steps come from the integer rounding.
            // With 2 runs in 5 rounds, the quotients for r = 0 to 5 are 0 0 0 1 1 2, so rounds 2
            // and 4 run. When wanted equals rounds, the quotient steps up every time.
            if ((round + 1) * wanted / rounds > round * wanted / rounds) {
                result[i].push_back(variants[i].take());
            }
        }
    }
    return result;
}

namespace {
// Takes its values by copy because it sorts them. An even count gives the mean of the middle two:
// 1, 2, 4, 9 give 3. The check for an empty set must come before n / 2 - 1, which would wrap
// around at zero.
double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0) return 0;
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
}  // namespace

double median_seconds(const std::vector<sample>& runs) {
    std::vector<double> values;
    for (const auto& s : runs) values.push_back(s.seconds);
    return median_of(std::move(values));
}

double median_cpu_seconds(const std::vector<sample>& runs) {
    std::vector<double> values;
    for (const auto& s : runs) values.push_back(s.cpu_seconds);
    return median_of(std::move(values));
}

long median_rss_kib(const std::vector<sample>& runs) {
    std::vector<long> values;
    for (const auto& s : runs) values.push_back(s.max_rss_kib);
    std::sort(values.begin(), values.end());
    // Unlike median_of, an even count gives the upper of the middle two, so the result is a size
    // that was really measured: 10, 20, 30, 40 give 30.
    return values.empty() ? 0 : values[values.size() / 2];
}

long max_rss_kib(const std::vector<sample>& runs) {
    long most = 0;
    for (const auto& s : runs) most = std::max(most, s.max_rss_kib);
    return most;
}

std::size_t count_from_environment(const char* name, std::size_t fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr) return fallback;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    // The whole text must be a number above zero: "20" is taken, while "20x", "0" and "-3" give
    // the fallback.
    return (end != value && *end == '\0' && n > 0) ? static_cast<std::size_t>(n) : fallback;
}

std::string seconds_text(double seconds) {
    char text[64];
    // The unit follows the size: 0.0005 prints as "500.00 us", 0.25 as "250.00 ms" and 1.5 as
    // "1.500 s".
    if (seconds < 1e-3) {
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    } else if (seconds < 1) {
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    }
    return text;
}

std::string medians_text(const std::string& a, const std::vector<sample>& a_runs,
                         const std::string& b, const std::vector<sample>& b_runs) {
    return "medians: " + a + " " + seconds_text(median_seconds(a_runs)) + ", " + b + " " +
           seconds_text(median_seconds(b_runs)) + " (" + std::to_string(a_runs.size()) + " and " +
           std::to_string(b_runs.size()) + " interleaved runs); CPU time medians: " + a + " " +
           seconds_text(median_cpu_seconds(a_runs)) + ", " + b + " " +
           seconds_text(median_cpu_seconds(b_runs));
}

void print_figure(const std::string& name, double value, const std::string& target_text, bool met,
                  const std::vector<std::string>& detail_lines) {
    std::printf("%-44s %8.3f   target %-10s %s\n", name.c_str(), value, target_text.c_str(),
                met ? "met" : "MISSED");
    for (const auto& line : detail_lines) std::printf("    %s\n", line.c_str());
    // Output to a pipe or file is buffered in full, so without the flush a figure could stay
    // unseen while the next one is measured.
    std::fflush(stdout);
}

bool passes(const command& cmd) {
    try {
        run(cmd);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void write_file(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.native());
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.native());
    // Stream buffer iterators take every byte as it is; formatted extraction would skip white
    // space.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void expect_all_pass(const named_commands& checkers, const std::string& input) {
    for (const auto& [name, cmd] : checkers) {
        if (!passes(cmd)) throw std::runtime_error("the " + name + " fails on " + input);
    }
}

void expect_all_fail(const named_commands& checkers, const std::string& change) {
    for (const auto& [name, cmd] : checkers) {
        if (passes(cmd)) throw std::runtime_error("the " + name + " passes with " + change);
    }
}

std::string ratio_line(const std::string& what, double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, " %.3f", ratio);
    return what + text;
}

scratch_folder::scratch_folder(const std::string& prefix, const std::string& what) {
    std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).native();
    // mkdtemp writes the chosen characters over the X's in place, so name must be a writable
    // string. path is set only after it succeeds.
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make " + what);
    path = name;
}

scratch_folder::~scratch_folder() {
    // With an error code, a failed removal does not throw, which in a destructor would end the
    // program; whatever could not be removed stays behind.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace bench
