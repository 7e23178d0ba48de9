/*
 * Compares an output with its golden file, either byte for byte or as text with replacements and
 * wildcards. For a text the replacements are made first, and both the redacted and the raw form go
 * to the matcher. A mismatch carries the content that would accept the output and a diff for the
 * reader.
 */
#include "golden_comparison.hpp"

#include <system_error>

#include "golden/diff.hpp"
#include "golden/golden_files.hpp"
#include "golden/scenario_checks.hpp"
#include "golden/step_failure.hpp"
#include "golden_match.hpp"

namespace golden {

namespace {

std::string without_final_feed(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

golden_comparison compare_golden(const golden_data& data, std::string_view actual_text,
                                 source_position where) {
    golden_comparison result;
    std::error_code error;
    // A dangling link counts as present here, so it leads to a read failure below instead of
    // passing for a missing golden file.
    result.absent =
        fs::symlink_status(golden_dir() / data.file, error).type() == fs::file_type::not_found;
    if (result.absent && !data.required) return result;
    const bool text = data.kind == golden_data::form::text;
    // The output as it was read, or its redacted copy where replacements apply.
    std::string_view actual = actual_text;
    // `actual` may come to view this string, so it has to live until the function returns.
    std::string redacted;
    if (text) {
        try {
            redacted = data.rules.apply(actual_text);
        } catch (const replacement_error& failure) {
            step_failed("cannot redact the output for " + shown_golden_path(data.file),
                        failure.what(), where);
        }
        actual = redacted;
    }
    // Literal golden lines are compared with the output as it was read.
    const output_text output{actual, actual_text,
                             text ? data.rules.placeholders() : std::vector<std::string>{}};
    // Bytes are accepted as they are, while a text is merged with the golden text so that
    // wildcards that still fit are kept.
    const auto accepting = [&](const std::string& golden) {
        return text ? golden_rerecorded(golden, output) : std::string(actual);
    };
    if (result.absent) {
        // A required golden file that is missing is a mismatch even when the output is empty.
        // There is nothing to diff against, so the diff stays empty.
        result.mismatch = golden_mismatch{accepting({}), std::string(actual), {}};
        return result;
    }
    result.golden = golden_file(data.file, where);
    if (text ? text_matches(result.golden, output) : result.golden == actual) return result;
    // Golden lines that matched through a wildcard are shown as the output's own lines, which
    // keeps them from appearing as differences in the diff.
    const std::string shown_golden =
        text ? golden_as_matched(result.golden, output) : result.golden;
    result.mismatch = golden_mismatch{
        accepting(result.golden), std::string(actual),
        without_final_feed(unified_diff(shown_golden, actual,
                                        "golden " + shown_golden_path(data.file), "actual"))};
    return result;
}

}  // namespace golden
