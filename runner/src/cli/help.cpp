/*
 * Assembles the help text as one string and returns it; nothing here prints. The option entries
 * come from the shared option table, so a row added there shows up without a change here. Each
 * visible row becomes a left column with the option's names and hint, padded to a fixed width, and
 * a description wrapped into the column beside it. Widths are counted in UTF-8 sequences rather
 * than bytes, so non-ASCII text still lines up. The fixed texts on filters and test declarations
 * follow as they are, without wrapping.
 */
#include "cli/help.hpp"

#include <string_view>

#include "cli/options.hpp"
#include "common/lines.hpp"
#include "common/utf8.hpp"

namespace runner::cli {

namespace {

// Descriptions start after 24 columns and take up to 54, so a line stays within 78 unless a single
// word is longer.
constexpr std::size_t left_width = 24;
constexpr std::size_t description_width = 54;

// Printed exactly as typed, so line lengths are kept by hand. The text starts right after the
// parenthesis and ends with one line break; help_screen adds the empty lines around it.
constexpr std::string_view notes =
    R"(The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run. Multiple filter strings may
be passed, which will run all tests matching any of the filters.

By default, all tests are run in parallel. This can be altered with the
--test-threads flag when running tests (set it to 1).

By default, the tests are run in alphabetical order. Use --shuffle to run
the tests in random order. Pass the generated "shuffle seed" to
--shuffle-seed to run the tests in the same order again. Note that
--shuffle and --shuffle-seed do not affect whether the tests are run in
parallel.

All tests have their standard output and standard error captured by default.
This can be overridden with the --no-capture flag or by setting the
RUNNER_NOCAPTURE environment variable to a value other than "0".
Logging is not captured by default.
)";

constexpr std::string_view test_attributes = R"(Test Attributes:

    runner::test_entry   - A test: a function without arguments, registered in a
                           runner::test_registry with its runner::test_description
    benchmarks           - This runner registers none: --bench runs no benchmark
                           and reports every test as ignored
    expected_failure     - In the test_description: `any` makes a test pass only
                           when it fails; `with_message` also requires the failure
                           message to contain the given text
    ignore = true        - In the test_description: the test is skipped in normal
                           runs; run it with --ignored or --include-ignored
)";

// Unlike std::isspace, this ignores the locale and accepts negative char values, so bytes of
// multi-byte UTF-8 sequences never count as blank.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Characters as the reader sees them: one column per UTF-8 sequence (an
// ill-formed one takes one column too).
std::size_t width_of(std::string_view text) {
    std::size_t width = 0;
    // Each step must advance by at least one byte, or the loop would not end.
    for (std::size_t at = 0; at < text.size(); at += common::decode_utf8(text, at).length) ++width;
    return width;
}

std::string left_part(const option_row& option) {
    std::string left = "    ";
    if (option.short_name.empty()) {
        // Four blanks take the place of "-h, ", so that long names start in the same column with
        // or without a letter.
        left += "    ";
    } else {
        left += "-" + std::string(option.short_name) + (option.long_name.empty() ? " " : ", ");
    }
    if (!option.long_name.empty()) left += "--" + std::string(option.long_name) + " ";
    left += option.hint;
    return left;
}

}  // namespace

std::vector<std::string> pack_description(std::string_view description, std::size_t width) {
    std::vector<std::string> rows;
    for (const std::string_view description_line : common::lines(trim(description))) {
        std::string_view line = common::without_feed(description_line);
        std::string row;
        while (true) {
            while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
            if (line.empty()) break;
            std::size_t length = 0;
            while (length < line.size() && !is_blank(line[length])) ++length;
            const std::string_view word = line.substr(0, length);
            line.remove_prefix(length);
            const std::size_t separator = row.empty() ? 0 : 1;
            // With width 10, "alpha beta" fits exactly (5 + 1 + 4), and a following "gamma" starts
            // a new row.
            if (width_of(row) + separator + width_of(word) <= width) {
                if (separator != 0) row += ' ';
                row += word;
                continue;
            }
            // The row is empty here when its first word alone exceeds the width; pushing it would
            // add an empty row.
            if (!row.empty()) rows.push_back(std::move(row));
            row = std::string(word);
        }
        // A line of blanks leaves the row empty and so yields no row at all.
        if (!row.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

std::string help_screen(const std::vector<std::string>& args, std::string_view section) {
    std::string screen = "Usage: " + (args.empty() ? std::string("...") : args.front()) +
                         " [OPTIONS] [FILTERS...]\n\nOptions:\n";
    const std::string continuation = "\n" + std::string(left_width, ' ');
    for (const auto& option : option_table()) {
        if (option.hidden) continue;
        std::string entry = left_part(option);
        const std::size_t used = width_of(entry);
        // A left part of 24 columns or more leaves no room for a gap, so its description starts on
        // the next line; one of 20 gets 4 blanks.
        entry += used < left_width ? std::string(left_width - used, ' ') : continuation;
        const auto rows = pack_description(option.description, description_width);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i != 0) entry += continuation;
            entry += rows[i];
        }
        screen += entry + "\n";
    }
    if (!section.empty()) {
        screen += "\n";
        screen += section;
    }
    screen += "\n\n";
    screen += notes;
    screen += "\n";
    screen += test_attributes;
    return screen;
}

}  // namespace runner::cli
