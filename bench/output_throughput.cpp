// Holding output: the engine's run of a tool that writes 256 MiB to each of its
// output streams, side by side with the floor of holding them (a reader that keeps
// both streams in buffers reserved to their final size in advance). Figures: wall
// and CPU time against the floor, and the engine's peak resident set against the
// 512 MiB that it must hold. For information: the floor with buffers that ask for
// huge pages, as the engine's large buffers do, and the same tool drained by cat
// into /dev/null, which holds nothing.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "measure.hpp"

namespace {

constexpr double held_mib = 512;

// A pipe whose ends close on exec, so that only the dup'd copies reach children.
struct cloexec_pipe {
    int read = -1;
    int write = -1;
    cloexec_pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
        read = fds[0];
        write = fds[1];
    }
    cloexec_pipe(const cloexec_pipe&) = delete;
    cloexec_pipe& operator=(const cloexec_pipe&) = delete;
    ~cloexec_pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void close_write() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// The tool with standard output and standard error each piped into a cat that
// writes to /dev/null; timed until all three have ended.
bench::sample drained_by_cat(const std::string& tool) {
    const int null = bench::null_device();
    const auto start = std::chrono::steady_clock::now();
    cloexec_pipe out;
    cloexec_pipe err;
    launch::process flood = bench::spawn({{tool}}, null, out.write, err.write);
    out.close_write();
    err.close_write();
    launch::process out_cat = bench::spawn({{"cat"}}, out.read, null, null);
    launch::process err_cat = bench::spawn({{"cat"}}, err.read, null, null);
    out.close_read();
    err.close_read();
    bench::sample result;
    for (const auto& [started, what] : {std::pair{&flood, "flood tool"},
                                        {&out_cat, "cat of standard output"},
                                        {&err_cat, "cat of standard error"}}) {
        const bench::usage used = bench::reap(*started, what);
        result.max_rss_kib = std::max(result.max_rss_kib, used.max_rss_kib);
        result.cpu_seconds += used.cpu_seconds;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    result.seconds = elapsed.count();
    return result;
}

}  // namespace

int main() try {
    const std::string tool = BENCH_FLOOD_TOOL;
    const bench::command engine{{BENCH_OUTPUT_DRIVER, tool}};
    const std::string stream_bytes = std::to_string(256 * 1024 * 1024);
    const bench::command floor{{BENCH_OUTPUT_FLOOR, tool, stream_bytes}};
    const bench::command huge_floor{{BENCH_OUTPUT_FLOOR, tool, stream_bytes, "huge"}};
    const auto runs =
        bench::interleave({{"engine", [&] { return bench::run(engine); }},
                           {"floor", [&] { return bench::run(floor); }},
                           {"cat", [&] { return drained_by_cat(tool); }},
                           {"huge-page floor", [&] { return bench::run(huge_floor); }}},
                          bench::rounds_from_environment());
    const double ratio = bench::median_seconds(runs[0]) / bench::median_seconds(runs[1]);
    bench::print_figure("2a. holding output (engine / floor time)", ratio, "<= 1.0", ratio <= 1.0,
                        {"floor: both streams read into buffers reserved to 256 MiB each",
                         bench::medians_text("engine", runs[0], "floor", runs[1])});
    const double cpu_ratio =
        bench::median_cpu_seconds(runs[0]) / bench::median_cpu_seconds(runs[1]);
    bench::print_figure("2b. holding output (engine / floor CPU time)", cpu_ratio, "<= 1.1",
                        cpu_ratio <= 1.1, {});
    const double peak_mib = static_cast<double>(bench::max_rss_kib(runs[0])) / 1024;
    const double median_mib = static_cast<double>(bench::median_rss_kib(runs[0])) / 1024;
    const double factor = peak_mib / held_mib;
    char line[160];
    std::snprintf(line, sizeof line,
                  "engine peak RSS %.1f MiB (median %.1f MiB) for 512 MiB held; floor %.1f MiB",
                  peak_mib, median_mib, static_cast<double>(bench::max_rss_kib(runs[1])) / 1024);
    bench::print_figure("2c. output peak memory (peak RSS / 512 MiB)", factor, "<= 1.05",
                        factor <= 1.05, {line});
    const double cat_ratio = bench::median_seconds(runs[0]) / bench::median_seconds(runs[2]);
    std::printf(
        "2d. for information: engine / cat into /dev/null time %.3f (cat holds nothing)\n"
        "    %s\n",
        cat_ratio, bench::medians_text("engine", runs[0], "cat", runs[2]).c_str());
    std::printf(
        "2e. for information: engine / floor with huge pages time %.3f, CPU %.3f (the same "
        "pages as the engine's)\n"
        "    %s\n",
        bench::median_seconds(runs[0]) / bench::median_seconds(runs[3]),
        bench::median_cpu_seconds(runs[0]) / bench::median_cpu_seconds(runs[3]),
        bench::medians_text("engine", runs[0], "huge-page floor", runs[3]).c_str());
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "output throughput: %s\n", error.what());
    return 1;
}
