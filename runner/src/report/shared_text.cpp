/*
 * Writes pieces of console text that depend only on their arguments and the output's colour
 * setting; nothing is kept between calls. Most of the work is in write_result_section, which
 * prints a header, the captured outputs with their diffs set apart for colouring, then the header
 * again above a sorted list of names. The other functions each format one short message.
 */
#include "report/shared_text.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "report/time_display.hpp"
#include "runner/text.hpp"

namespace runner::report {

void write_run_start(colour_output& out, std::size_t count,
                     std::optional<std::uint64_t> shuffle_seed) {
    // A count of 1 with seed 42 gives "running 1 test (shuffle seed: 42)" after a blank line; any
    // other count, 0 included, takes the plural.
    std::string text = "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests");
    if (shuffle_seed) text += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
    out.write_plain(text + "\n");
}

void write_long_running(colour_output& out, const test_description& test,
                        std::chrono::seconds running_for) {
    out.write_plain("test " + test.name + " has been running for over " +
                    std::to_string(running_for.count()) + " seconds\n");
}

void write_discovered(colour_output& out, const test_description& test, std::string_view kind) {
    std::string line = test.name + ": ";
    line += kind;
    out.write_plain(line + "\n");
}

void write_result_section(colour_output& out, std::string_view kind,
                          const std::vector<results::finished_test>& tests) {
    std::string header = "\n";
    header += kind;
    header += ":\n";
    out.write_plain(header);

    std::vector<std::string_view> names;
    // The outputs in parts, each a diff or not; adjacent plain parts are joined.
    std::vector<std::pair<std::string, bool>> parts;
    // Plain text is appended to the last part when that is plain too, while a diff always starts a
    // part of its own, so plain, plain, diff, plain ends as three parts.
    const auto add = [&](std::string text, bool diff) {
        if (!diff && !parts.empty() && !parts.back().second) {
            parts.back().first += text;
        } else {
            parts.emplace_back(std::move(text), diff);
        }
    };
    for (const auto& test : tests) {
        // The name is taken before the check for output, so a silent test still appears in the
        // list at the end. The names are views into the descriptions and are used only within this
        // call.
        names.emplace_back(test.desc->name);
        if (test.output.empty()) continue;
        add("---- " + test.desc->name + " stdout ----\n", false);
        const std::string_view output = test.output;
        std::size_t at = 0;
        for (const results::text_span& diff : test.diffs) {
            // A diff is passed over when there is no colour, when it starts before the end of the
            // last one taken, or when it runs past the output. As at stays put, its text is not
            // lost but goes out with the next plain piece.
            if (!out.colour() || diff.offset < at || diff.offset + diff.length > output.size()) {
                continue;
            }
            add(utf8_lossy(output.substr(at, diff.offset - at)), false);
            add(utf8_lossy(output.substr(diff.offset, diff.length)), true);
            // For 10 bytes of output and a diff at offset 3 of length 4, bytes 0 to 2 go out
            // plain, 3 to 6 as the diff, and at becomes 7, leaving 7 to 9 for the plain rest after
            // the loop.
            at = diff.offset + diff.length;
        }
        add(utf8_lossy(output.substr(at)) + "\n", false);
    }
    // Without colour all outputs leave in one piece, so nothing can fall between
    // them; with it the diffs' lines are coloured.
    if (!parts.empty()) {
        out.write_plain("\n");
        for (const auto& [text, diff] : parts) {
            if (diff) {
                out.write_diff(text);
            } else {
                out.write_plain(text);
            }
        }
    }

    // The same header opens the list of names, so it appears twice in each section, even when no
    // test had output.
    out.write_plain(header);
    // string_view compares bytes as unsigned characters: a proper prefix sorts first.
    std::stable_sort(names.begin(), names.end());
    for (const auto name : names) {
        std::string line = "    ";
        line += name;
        out.write_plain(line + "\n");
    }
}

void write_summary(colour_output& out, const results::run_totals& totals) {
    out.write_plain("\ntest result: ");
    // Only the failed count sets the verdict, the same test by which the forms' run_finish reports
    // success.
    if (totals.failed == 0) {
        out.write_coloured("ok", colour_role::success);
    } else {
        out.write_coloured("FAILED", colour_role::failure);
    }
    out.write_plain(". " + std::to_string(totals.passed) + " passed; " +
                    std::to_string(totals.failed) + " failed; " + std::to_string(totals.ignored) +
                    " ignored; " + std::to_string(totals.measured) + " measured; " +
                    std::to_string(totals.filtered_out) + " filtered out");
    out.write_plain("; finished in " + suite_time(totals.duration));
    out.write_plain("\n\n");
}

}  // namespace runner::report
