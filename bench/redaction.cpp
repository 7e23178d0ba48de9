// Figure 6: redaction in process. 6a: the patterns that need the most work per
// byte, each on a 1 MB output, must end (with the failure "cannot redact the
// output" or redacted) quickly; 6b: a typical set of redactions on a 10 MB log
// must go fast. Medians of BENCH_RUNS rounds (15 by default), the variants
// interleaved.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "golden/replacements.hpp"
#include "measure.hpp"

namespace {

using golden::pattern;
using golden::text_replacements;

// The result holds either a pattern or an error. An error is printed with the pattern's text and
// ends the program with status 1, so a caller gets a usable pattern or does not continue.
pattern compiled(const std::string& text) {
    golden::compiled_pattern result = pattern::compile(text);
    if (const auto* error = std::get_if<golden::pattern_error>(&result)) {
        std::fprintf(stderr, "%s: %s\n", text.c_str(), error->reason.c_str());
        std::exit(1);
    }
    return std::get<pattern>(std::move(result));
}

// Words of 4 to 10 lower-case letters from a fixed seed.
std::vector<std::string> words(std::size_t count) {
    std::vector<std::string> out;
    unsigned state = 2027;
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps, so the fixed seed gives the same words on every run. Draws
        // are taken from bit 16 upwards because the low bits of such a generator repeat after
        // short cycles.
        state = state * 1103515245u + 12345u;
        // The remainder is 0 to 6, hence 4 to 10 letters, which the loop below overwrites.
        // Duplicate words are not removed.
        std::string word(4 + (state >> 16) % 7, 'a');
        for (char& c : word) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>('a' + (state >> 16) % 26);
        }
        out.push_back(word);
    }
    return out;
}

// An alternation of the words, as long as it gets below `bytes`.
std::string alternation(const std::vector<std::string>& list, std::size_t bytes) {
    std::string out;
    for (const std::string& word : list) {
        // The extra 1 is the separator, so the result never exceeds `bytes`. The first word that
        // does not fit ends the loop, even if a shorter one follows. The words are plain letters
        // and need no escaping.
        if (out.size() + word.size() + 1 > bytes) break;
        if (!out.empty()) out += '|';
        out += word;
    }
    return out;
}

// Appends whole units past the end, then cuts: 9-byte units for 1,000,000 bytes give 111,112
// copies, or 1,000,008 bytes, and the cut leaves only the first byte of the last unit. The unit
// must not be empty, or the loop would not end.
std::string repeated(const std::string& unit, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    out.resize(bytes);
    return out;
}

// A log of about `bytes`: timestamps, levels, workers, pids, hashes, ids,
// durations, temporary paths, words of the alternation and parentheses, one
// of them never closed.
std::string log_text(std::size_t bytes, const std::vector<std::string>& names) {
    static const char* const levels[] = {"INFO", "WARN", "DEBUG", "ERROR"};
    std::string out;
    // The slack takes the last line, which may run past `bytes`: the size is tested only before a
    // line is added, so the log ends with a whole line.
    out.reserve(bytes + 256);
    unsigned state = 4242;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    char buffer[512];
    for (std::size_t line = 0; out.size() < bytes; ++line) {
        // One draw feeds most fields, so they vary together and timestamps do not advance. For r =
        // 1000 the line has 16:40:16.000, INFO, worker-8, pid 1000, 0.0ms and a cache miss. The
        // list of names must not be empty.
        const unsigned r = next();
        std::snprintf(buffer, sizeof buffer,
                      "2027-01-02T%02u:%02u:%02u.%03uZ %s worker-%u pid %u job %06x%06x%06x "
                      "user %s took %u.%ums (cache %s) in /tmp/.tmp%06x/out-%zu.txt%s\n",
                      r % 24, r % 60, (r / 60) % 60, r % 1000, levels[r % 4], r % 16, r % 32768,
                      next() & 0xffffff, next() & 0xffffff, next() & 0xffffff,
                      names[next() % names.size()].c_str(), r % 500, r % 10,
                      r % 3 == 0 ? "hit" : "miss", next() & 0xffffff, line,
                      line % 97 == 0 ? " (retrying" : "");
        out += buffer;
    }
    return out;
}

struct outcome {
    double ms = 0;
    bool failed = false;  // "cannot redact the output"
};

// A refused redaction is timed like a successful one, up to the point where the exception is
// caught. Other exceptions pass through to the caller.
outcome time_apply(const text_replacements& rules, const std::string& text) {
    outcome result;
    const auto start = std::chrono::steady_clock::now();
    try {
        // The redacted text is freed at the end of the try block, so the measured time includes
        // its release.
        const std::string redacted = rules.apply(text);
        if (redacted.empty()) std::exit(1);
    } catch (const golden::replacement_error&) {
        result.failed = true;
    }
    result.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// Takes a copy, so the caller's times keep their order. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 gives 3. At least one value is required.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct variant {
    std::string label;
    text_replacements rules;
    // Borrowed: the string must outlive the variant. The texts are locals of main declared before
    // the variants.
    const std::string* text;
    bool plausible = false;  // must be redacted, not fail
    std::vector<double> times;
    // Stays true once any run has failed, the warm-up included.
    bool failed = false;
};

}  // namespace

int main() {
    const std::size_t runs = bench::rounds_from_environment();
    const std::vector<std::string> names = words(400);
    // 400 words of at least 4 letters need 1,999 bytes or more with their separators, so the
    // pattern holds only the first part of the list. The logs draw from the whole list, so some
    // user names are not in the pattern.
    const std::string word_pattern = alternation(names, 985);

    const std::string as(1'000'000, 'a');
    const std::string letters = repeated("bcdefghij", 1'000'000);
    const std::string unbalanced = repeated("word (x ", 1'000'000);
    const std::string log_1mb = log_text(1'000'000, names);
    const std::string log = log_text(10'000'000, names);

    std::vector<variant> worst;
    const auto add_worst = [&](const std::string& p, const std::string& text_label,
                               const std::string* text, bool plausible) {
        variant v;
        v.plausible = plausible;
        // A long pattern is cut to 37 characters plus its length, which keeps the label within the
        // fixed line buffer used for the report.
        v.label = p.size() > 40
                      ? "'" + p.substr(0, 37) + "...' (" + std::to_string(p.size()) + " bytes)"
                      : "'" + p + "'";
        v.label += " on " + text_label;
        v.rules.add_pattern(compiled(p), "X");
        v.text = text;
        worst.push_back(std::move(v));
    };
    // The text has no 'x', so no match exists, and the many ways to split the run of 'a' among the
    // 32 groups all lead nowhere.
    add_worst("(.{1,100}){32}x", "1 MB of 'a', one line", &as, false);
    // The second branch needs 800 copies of the 9-byte unit, 7,200 bytes a match. The text has
    // room for 138 of these and then a tail of 6,400 bytes that cannot complete another.
    add_worst("a|((bcdefghij){100}){8}", "1 MB of 'bcdefghij', one line", &letters, false);
    // The text never closes a parenthesis, so the optional group can scan far ahead from each word
    // and still fail, leaving the bare word as the match.
    add_worst("\\w+( \\([^)]*\\))?", "1 MB of 'word (x ', one line", &unbalanced, true);
    add_worst(word_pattern, "a 1 MB log", &log_1mb, true);

    variant typical;
    typical.label = "typical set";
    typical.text = &log;
    typical.rules.add_pattern(compiled("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?Z"),
                              "TIME");
    typical.rules.add_pattern(compiled("pid \\d+"), "PID");
    // Matches the job field, which log_text prints as three draws of exactly six hex digits each.
    typical.rules.add_pattern(compiled("[0-9a-f]{18}"), "HASH");
    typical.rules.add_pattern(compiled("\\d+(\\.\\d+)?m?s"), "DURATION");
    typical.rules.add_pattern(compiled("/tmp/\\.tmp\\w+"), "TMP");
    typical.rules.add_pattern(compiled(word_pattern), "USER");
    typical.rules.add_pattern(compiled("\\w+( \\([^)]*\\))?"), "WORD");

    // Warm-up, then rounds in a rotating order.
    for (variant& v : worst) v.failed = time_apply(v.rules, *v.text).failed;
    // The warm-up's time is dropped, but its failure counts.
    typical.failed = time_apply(typical.rules, log).failed;
    for (std::size_t round = 0; round < runs; ++round) {
        const std::size_t count = worst.size() + 1;
        for (std::size_t k = 0; k < count; ++k) {
            // With five variants, round 0 runs 0 1 2 3 4 and round 1 runs 1 2 3 4 0, so no variant
            // keeps the same place. The index after the last worst case stands for the typical
            // set.
            const std::size_t i = (k + round) % count;
            variant& v = i < worst.size() ? worst[i] : typical;
            const outcome o = time_apply(v.rules, *v.text);
            v.times.push_back(o.ms);
            v.failed = v.failed || o.failed;
        }
    }

    constexpr double worst_target_s = 2.0;
    double slowest = 0;
    bool as_expected = true;
    std::vector<std::string> worst_lines;
    for (const variant& v : worst) {
        const double ms = median(v.times);
        slowest = std::max(slowest, ms / 1000);
        // Only a plausible pattern is held to success; for the others a failure is acceptable, and
        // its time still counts towards the slowest.
        as_expected = as_expected && !(v.plausible && v.failed);
        char line[256];
        std::snprintf(
            line, sizeof line, "%s: %s in %.3f s%s", v.label.c_str(),
            v.failed ? "cannot redact the output" : "redacted", ms / 1000,
            v.plausible && v.failed ? " (MISSED: a plausible pattern must not fail)" : "");
        worst_lines.emplace_back(line);
    }
    worst_lines.push_back("medians of " + std::to_string(runs) + " interleaved runs each; bound " +
                          std::to_string(text_replacements::work_factor) + " steps a byte plus " +
                          std::to_string(text_replacements::work_floor));
    bench::print_figure("6a. worst redaction on 1 MB (s)", slowest,
                        "<= " + std::to_string(worst_target_s).substr(0, 3),
                        slowest <= worst_target_s && as_expected, worst_lines);

    constexpr double typical_target_mb_s = 10.0;
    const double typical_ms = median(typical.times);
    // Bytes / 1000 / ms equals MB/s: 10,000,000 bytes in 500 ms is 10,000 / 500 = 20 MB/s.
    const double mb_s = static_cast<double>(log.size()) / 1e3 / typical_ms;
    char detail[256];
    std::snprintf(detail, sizeof detail,
                  "7 patterns on a log of %.1f MB (%zu lines): %.3f s, median of %zu runs%s",
                  static_cast<double>(log.size()) / 1e6,
                  static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')),
                  typical_ms / 1000, runs, typical.failed ? "; FAILED to redact" : "");
    // A failed set misses the figure whatever its speed, since giving up early could look fast.
    bench::print_figure("6b. typical redactions on 10 MB (MB/s)", mb_s,
                        ">= " + std::to_string(static_cast<int>(typical_target_mb_s)),
                        !typical.failed && mb_s >= typical_target_mb_s, {detail});
    return 0;
}
