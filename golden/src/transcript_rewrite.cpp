/*
 * Compares a command's actual output with its expected lines and, when they differ, builds the
 * replacement text for the transcript. The output goes through the golden matcher first; the
 * rewrite then escapes lines that would read back as transcript syntax. run_transcript calls
 * with_final_feed before redacting, then command_matches, then rerecorded_expected.
 */
#include "golden/transcript_rewrite.hpp"

#include "common/lines.hpp"
#include "golden_match.hpp"

namespace golden {

namespace {

output_text as_output(const transcript_output& output) {
    return {output.text, output.raw, output.placeholders};
}

bool fence_like(std::string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    const std::string_view rest = line.substr(indent);
    // Up to three spaces may precede a fence; with four, or a tab, the line is plain output.
    return indent <= 3 && (rest.starts_with("```") || rest.starts_with("~~~"));
}

bool status_like(std::string_view line) {
    if (line.size() < 3 || line.front() != '[' || line.back() != ']') return false;
    // A sign counts only right after the bracket: "[-1]" passes, "[1-2]" does not.
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const char c = line[i];
        if (!((c >= '0' && c <= '9') || ((c == '-' || c == '+') && i == 1))) return false;
    }
    return true;
}

}  // namespace

std::string with_final_feed(std::string_view output) {
    std::string text(output);
    // Empty output stays empty, so it does not become one blank line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

bool command_matches(const transcript_command& command, const transcript_output& output,
                     std::int32_t status) {
    return status == command.status && text_matches(command.expected, as_output(output));
}

std::string rerecorded_expected(const transcript_command& command, const transcript_output& output,
                                std::int32_t status) {
    const std::string lines = golden_rerecorded(command.expected, as_output(output));
    std::vector<std::string_view> all;
    for (const std::string_view line : common::lines(lines))
        all.push_back(common::without_feed(line));
    std::string result;
    const std::string carriage_literal = std::string(literal_mark) + "\r";
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A line whose carriage return the transcript would read as part of
        // its line ending keeps it as a literal line's last byte.
        std::string line(all[i]);
        if (line.ends_with(carriage_literal)) {
            // The mark moves behind the carriage return instead of being doubled.
            line.resize(line.size() - carriage_literal.size());
            line += "\r";
            line += literal_mark;
        } else if (line.ends_with('\r')) {
            line += literal_mark;
        }
        // Position matters: "> " is escaped only on the first line and "[3]" only on the last,
        // while "$ " and fences are escaped anywhere.
        const bool syntax =
            !line.ends_with(literal_mark) &&
            (line.starts_with("$ ") || (i == 0 && (line.starts_with("> ") || line == ">")) ||
             fence_like(line) || (i + 1 == all.size() && status_like(line)));
        result += command.indent;
        if (syntax) result += any_text;
        result.append(line);
        result += command.line_ending;
    }
    // Status 0 writes no line. Otherwise "[N]" must stay last, since run_transcript cuts it off
    // from the last '['.
    if (status != 0) {
        result += command.indent + "[" + std::to_string(status) + "]" + command.line_ending;
    }
    return result;
}

}  // namespace golden
