// Golden expectations: reading and parsing the recorded results.
#include "golden/golden_files.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/os_error.hpp"
#include "common/utf8.hpp"
#include "golden/platform.hpp"
#include "golden/project_root.hpp"
#include "golden/step_failure.hpp"
#include "golden/time_limit.hpp"

namespace golden {

fs::path golden_dir() {
    return project_root() / "tests" / "golden" / "rook";
}

namespace {

// The code point that starts at `at`, with its length. An ill-formed sequence
// counts as U+FFFD, which is no white space: the parser then reports the text as
// not a number instead of reading past it.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
    // The decoder gives a length for ill-formed bytes too; trimming stops at the replacement
    // value, so such bytes stay in the text.
    const common::utf8_sequence sequence = common::decode_utf8(text, at);
    return {sequence.code_point.value_or(0xFFFD), sequence.length};
}

// Characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Trims white space from both ends of valid UTF-8 text.
std::string_view trim_white_space(std::string_view text) {
    // The result is a view into `text`, even when nothing is left of it; golden_exit_code relies
    // on this to find where the number starts.
    std::size_t start = 0;
    while (start < text.size()) {
        const auto [c, length] = code_point_at(text, start);
        if (!is_white_space(c)) break;
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Continuation bytes have the form 10xxxxxx, so stepping back over them finds the lead
        // byte: for a no-break space, C2 A0, `lead` moves from A0 to C2.
        std::size_t lead = end - 1;
        while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
        if (!is_white_space(code_point_at(text, lead).first)) break;
        end = lead;
    }
    return text.substr(start, end - start);
}

// The text of a refused read whose limit was `limit`.
read_error refusal_error(const platform_error& refused, std::size_t limit) {
    // The project's own refusals are sorted out first, because the rest of the function reads the
    // code as a system error number.
    if (refused.code == refusal::not_regular_file) return {"not a regular file"};
    if (refused.code == refusal::too_large) {
        return {"larger than the " + std::to_string(limit) + " bytes allowed"};
    }
    if (refused.code == refusal::symbolic_link) return {"a symbolic link"};
    const int error = refused.code.value();
    return {std::string(std::strerror(error)) + " " + common::os_error_note(error)};
}

}  // namespace

// Returns the whole content or throws read_error; the callers add the path or the place in the
// list, which the error text leaves out.
std::string read_input_file(const fs::path& path, std::size_t limit) {
    std::string content;
    if (const platform_error refused = read_regular_file(path, limit, content)) {
        throw refusal_error(refused, limit);
    }
    return content;
}

// Reads a file below `home` under the tool's output limit. A link and an excess of size get
// messages of their own, which name the path and the variable that sets the limit; other refusals
// share the texts of refusal_error.
std::string read_home_file(const fs::path& home, std::string_view relative) {
    const std::size_t limit = tool_output_limit();
    std::string content;
    const platform_error refused = read_file_below(home, relative, limit, content);
    if (!refused) return content;
    if (refused.code == refusal::symbolic_link) {
        throw read_error{runner::utf8_lossy(path_text(refused.path)) + " is a symbolic link"};
    }
    if (refused.code == refusal::too_large) {
        throw read_error{"file too large to hold: " + runner::utf8_lossy(relative) +
                         " passed the limit of " + std::to_string(limit) + " bytes (" +
                         output_limit_variable + ")"};
    }
    throw refusal_error(refused, limit);
}

namespace {

// Since this does not return, the functions that call it in a catch block need no return value
// after it.
[[noreturn]] void read_failed(const fs::path& path, const std::string& error,
                              source_position where) {
    runner::fail("Failed to read " + runner::utf8_lossy(path_text(path)) + ": " + error, where);
}

}  // namespace

// Accepts an optional sign and decimal digits with white space around them: " +7\n" gives 7 and
// "007" gives 7, while "-" and "+-3" are invalid. Errors are thrown without a file name, which
// golden_exit_code adds.
std::int32_t parse_exit_code(std::string_view text) {
    const std::string_view number = trim_white_space(text);
    if (number.empty()) throw exit_code_error("cannot parse an integer from empty text");
    const bool negative = number.front() == '-';
    const std::string_view digits =
        number.front() == '+' || number.front() == '-' ? number.substr(1) : number;
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw exit_code_error("invalid digit found in text");
    }
    std::int64_t value = 0;
    for (const char c : digits) {
        // Digits are added with the sign already applied, so the lowest value can be reached:
        // -214748364 * 10 - 8 is -2147483648, which has no positive counterpart in 32 bits.
        value = value * 10 + (negative ? -(c - '0') : c - '0');
        // Checking after each digit keeps the 64-bit value from overflowing, however long the text
        // is.
        if (value > INT32_MAX)
            throw exit_code_error("number too large for a signed 32-bit integer");
        if (value < INT32_MIN)
            throw exit_code_error("number too small for a signed 32-bit integer");
    }
    return static_cast<std::int32_t>(value);
}

// A number can fit in 32 bits and still be no code that a process ends with; this separate check
// lets the caller report that case with a line number.
void check_possible_exit_code(std::int32_t code) {
    const exit_code_range possible = possible_exit_codes();
    if (code < possible.lowest || code > possible.highest) {
        throw exit_code_error(
            std::to_string(code) + " is not an exit code a process can end with (" +
            std::to_string(possible.lowest) + " to " + std::to_string(possible.highest) + ")");
    }
}

// Goes through reading, the UTF-8 check, parsing and the range check in that order, and a failure
// in any of them ends the scenario at `where`.
std::int32_t golden_exit_code(std::string_view name, source_position where) {
    const fs::path path = golden_dir() / (std::string(name) + ".exitcode");
    std::string text;
    try {
        text = read_input_file(path, exit_code_file_limit);
    } catch (const read_error& error) {
        read_failed(path, error.text, where);
    }
    // This has to come before parsing, as trim_white_space expects valid UTF-8.
    if (!runner::is_utf8(text)) read_failed(path, "stream did not contain valid UTF-8", where);
    std::int32_t code = 0;
    try {
        code = parse_exit_code(text);
    } catch (const exit_code_error& error) {
        generic_step_failed(
            std::string(error.what()) + " in " + runner::utf8_lossy(path_text(path)), where);
    }
    try {
        check_possible_exit_code(code);
    } catch (const exit_code_error& error) {
        // The line of the number: white space may stand before it.
        const std::string_view before(text.data(), trim_white_space(text).data() - text.data());
        // Counts the line feeds in front of the number: for "\n\n300" there are two, so the line
        // reported is 3.
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        generic_step_failed(std::string(error.what()) + " in " +
                                runner::utf8_lossy(path_text(path)) + ":" + std::to_string(line),
                            where);
    }
    return code;
}

// The content is returned byte for byte, with no UTF-8 check and no trimming, because a recorded
// output may hold anything.
runner::bytes golden_stdout(std::string_view name, source_position where) {
    const fs::path path = golden_dir() / (std::string(name) + ".stdout");
    try {
        const std::string content = read_input_file(path);
        return runner::bytes(content.begin(), content.end());
    } catch (const read_error& error) {
        read_failed(path, error.text, where);
    }
}

// Unlike the two functions above, this takes the file name with its extension and adds none.
std::string golden_file(std::string_view file, source_position where) {
    const fs::path path = golden_dir() / file;
    try {
        return read_input_file(path);
    } catch (const read_error& error) {
        read_failed(path, error.text, where);
    }
}

}  // namespace golden
