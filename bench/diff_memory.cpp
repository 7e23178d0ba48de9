// The memory the unified diff of a failure text takes beyond its two inputs,
// for large outputs, and that of re-recording a golden text with wildcards
// from an output that differs from it by millions of edits. Each shape is
// measured in a child process of its own, since the peak resident set only
// grows: the child makes the two texts, reads its peak, diffs or re-records
// them, and reads its peak again. One run each: the figure is a size, not a
// time, and does not move with the machine's load.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "golden/diff.hpp"
#include "golden_match.hpp"
#include "measure.hpp"

namespace {

long peak_rss_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A text of about `bytes` bytes of numbered lines "WORD N\n".
std::string numbered_lines(const std::string& word, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 64);
    for (std::size_t i = 0; text.size() < bytes; ++i) text += word + " " + std::to_string(i) + "\n";
    return text;
}

// What a child measures: the unified diff, or re-recording the golden text.
enum class work { diff, rerecord };

struct shape {
    const char* name;
    std::string (*golden)();
    std::string (*actual)();
    work measured = work::diff;
};

constexpr std::size_t host_lines = 10;
constexpr std::string_view host_wildcard = "host: [..]\n";

// Numbered lines with a hand-written "host: [..]" line after each tenth of
// them, or the line it stands for, "host: vm".
std::string with_host_lines(const std::string& word, std::size_t bytes, std::string_view host) {
    std::string text;
    text.reserve(bytes + 64 * host_lines);
    std::size_t next_host = bytes / host_lines;
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += word + " " + std::to_string(i) + "\n";
        if (text.size() >= next_host) {
            text += host;
            next_host += bytes / host_lines;
        }
    }
    return text;
}

constexpr std::size_t size = 79 * 1000 * 1000;  // the size of output that took 1.9 GB

const std::vector<shape> shapes = {
    {"79 MB each, every line differs (compared by position)",
     [] { return numbered_lines("golden line", size); },
     [] { return numbered_lines("actual line", size); }},
    {"79 MB each, 500 lines changed (shortest diff)", [] { return numbered_lines("line", size); },
     [] {
         std::string text = numbered_lines("line", size);
         for (std::size_t at = text.size() / 1000; at < text.size(); at += text.size() / 500) {
             text[text.find('\n', at) + 1] = 'L';
         }
         return text;
     }},
    {"79 MB each of 2-byte lines, every line differs",
     [] {
         std::string text;
         for (std::size_t i = 0; i < size / 2; ++i) text += "a\n";
         return text;
     },
     [] {
         std::string text;
         for (std::size_t i = 0; i < size / 2; ++i) text += "b\n";
         return text;
     }},
    {"79 MB each re-recorded, every line but 10 wildcard ones differs",
     [] { return with_host_lines("golden line", size, host_wildcard); },
     [] {
         // 1,000 lines more at the start: no line stands where its golden line does.
         std::string text;
         for (int i = 0; i < 1000; ++i) text += "extra " + std::to_string(i) + "\n";
         return text + with_host_lines("actual line", size, "host: vm\n");
     },
     work::rerecord},
};

// How many "host: [..]" lines the text holds.
std::size_t wildcard_lines(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find(host_wildcard); at != std::string::npos;
         at = text.find(host_wildcard, at + 1)) {
        ++count;
    }
    return count;
}

// In the child: the growth of the peak resident set over the diff or the
// re-recording, in KiB, the inputs' size in bytes, the result's size and the
// "host: [..]" lines it kept, printed as "KIB BYTES SIZE KEPT".
[[noreturn]] void measure_in_child(const shape& s) {
    const std::string golden = s.golden();
    const std::string actual = s.actual();
    const long before = peak_rss_kib();
    const std::string result = s.measured == work::diff
                                   ? golden::unified_diff(golden, actual, "golden", "actual")
                                   : golden::golden_rerecorded(golden, actual);
    const long after = peak_rss_kib();
    std::printf("%ld %zu %zu %zu\n", after - before, golden.size() + actual.size(), result.size(),
                wildcard_lines(result));
    std::fflush(stdout);
    ::_exit(result.empty() ? 1 : 0);
}

}  // namespace

int main() try {
    double worst = 0;
    std::vector<std::string> lines;
    std::vector<std::string> rerecorded_lines;
    double rerecorded_ratio = 0;
    for (const shape& s : shapes) {
        std::vector<std::string>& into = s.measured == work::diff ? lines : rerecorded_lines;
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            ::dup2(pipe_ends[1], STDOUT_FILENO);
            ::close(pipe_ends[0]);
            measure_in_child(s);
        }
        ::close(pipe_ends[1]);
        char buffer[128] = {};
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer - 1);
        ::close(pipe_ends[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        long grown_kib = 0;
        std::size_t input = 0;
        std::size_t shown = 0;
        std::size_t kept = 0;
        char line[200];
        if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            std::sscanf(buffer, "%ld %zu %zu %zu", &grown_kib, &input, &shown, &kept) != 4) {
            // A diff that runs out of memory (under a limit) measures as missed.
            std::snprintf(line, sizeof line, "%-56s did not complete", s.name);
            into.emplace_back(line);
            (s.measured == work::diff ? worst : rerecorded_ratio) =
                std::numeric_limits<double>::infinity();
            continue;
        }
        const double ratio = static_cast<double>(grown_kib) * 1024 / static_cast<double>(input);
        std::snprintf(line, sizeof line, "%-56s %7.1f MiB for %5.1f MB of input: %.3f", s.name,
                      static_cast<double>(grown_kib) / 1024, static_cast<double>(input) / 1e6,
                      ratio);
        into.emplace_back(line);
        if (s.measured == work::diff) {
            worst = std::max(worst, ratio);
            continue;
        }
        rerecorded_ratio = ratio;
        std::snprintf(line, sizeof line,
                      "%zu of its %zu \"host: [..]\" lines kept (each moved by 1,000 lines), the "
                      "output's others written",
                      kept, host_lines);
        into.emplace_back(line);
    }
    bench::print_figure("4. diff peak memory (growth / input size)", worst, "<= 2", worst <= 2,
                        lines);
    std::printf("4b. for information: re-recording peak memory (growth / input size) %.3f\n",
                rerecorded_ratio);
    for (const std::string& line : rerecorded_lines) std::printf("    %s\n", line.c_str());
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "diff memory: %s\n", error.what());
    return 1;
}
