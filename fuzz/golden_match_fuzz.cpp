// Golden texts with wildcards, fed "golden\0actual": text_matches must agree
// with a reference that tries every way of matching (dynamic programming over
// lines and over the pieces of a line, literal lines compared whole), and what
// re-recording writes must always match the output it was recorded from.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "golden_match.hpp"

namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// A golden line (with its feed) that ends in " (literal)", before a last
// carriage return, stands for itself without the mark.
std::optional<std::string> literal_reference(std::string_view pattern) {
    std::string line(pattern);
    const bool feed = !line.empty() && line.back() == '\n';
    if (feed) line.pop_back();
    const bool carriage_return = !line.empty() && line.back() == '\r';
    if (carriage_return) line.pop_back();
    if (!line.ends_with(" (literal)")) return std::nullopt;
    line.resize(line.size() - std::string_view(" (literal)").size());
    return line + (carriage_return ? "\r" : "") + (feed ? "\n" : "");
}

// `line` matches `pattern` (both with their feeds): a literal line is the same,
// else any split of the line among the pieces that the wildcards leave, tried
// position by position.
bool line_reference(std::string_view pattern, std::string_view line) {
    if (const auto literal = literal_reference(pattern)) return *literal == line;
    // match[i][j]: pattern[i..] matches line[j..].
    const std::size_t n = pattern.size();
    const std::size_t m = line.size();
    std::vector<std::vector<char>> match(n + 1, std::vector<char>(m + 1, 0));
    match[n][m] = 1;
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m + 1; j-- > 0;) {
            if (pattern.substr(i, 4) == "[..]") {
                // Any run of characters other than a line feed.
                match[i][j] = match[i + 4][j] || (j < m && line[j] != '\n' && match[i][j + 1]);
            } else {
                match[i][j] = j < m && pattern[i] == line[j] && match[i + 1][j + 1];
            }
        }
    }
    return match[0][0] != 0;
}

bool is_dots(std::string_view line) {
    return line == "..." || line == "...\n" || line == "...\r" || line == "...\r\n";
}

bool text_reference(std::string_view golden, std::string_view actual) {
    const auto g = lines_of(golden);
    const auto a = lines_of(actual);
    std::vector<std::vector<char>> match(g.size() + 1, std::vector<char>(a.size() + 1, 0));
    match[g.size()][a.size()] = 1;
    for (std::size_t i = g.size(); i-- > 0;) {
        for (std::size_t j = a.size() + 1; j-- > 0;) {
            if (is_dots(g[i])) {
                match[i][j] = match[i + 1][j] || (j < a.size() && match[i][j + 1]);
            } else {
                match[i][j] = j < a.size() && line_reference(g[i], a[j]) && match[i + 1][j + 1];
            }
        }
    }
    return match[0][0] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    const std::size_t zero = input.find('\0');
    if (zero == std::string_view::npos) return 0;
    const std::string_view golden = input.substr(0, zero);
    const std::string_view actual = input.substr(zero + 1);
    const bool matches = golden::text_matches(golden, actual);
    // The reference takes time in the product of the sizes: small inputs only.
    if (golden.size() <= 200 && actual.size() <= 200 && matches != text_reference(golden, actual)) {
        fuzz::property_failed("text_matches agrees with the reference", matches ? "matches" : "no");
    }
    const std::string rerecorded = golden::golden_rerecorded(golden, actual);
    if (!golden::text_matches(rerecorded, actual)) {
        fuzz::property_failed("a re-recorded golden text matches its output", rerecorded);
    }
    // So does one whose lines are paired in linear space from the first edit on,
    // as they are past the traced script's bound.
    const std::string rerecorded_linear = golden::golden_rerecorded(golden, actual, 0);
    if (!golden::text_matches(rerecorded_linear, actual)) {
        fuzz::property_failed("a golden text re-recorded in linear space matches its output",
                              rerecorded_linear);
    }
    // A golden text without wildcards or literal lines is replaced by an output
    // that reads as no golden syntax as it is.
    const auto plain = [](std::string_view text) {
        return !golden::has_wildcards(text) &&
               text.find(golden::literal_mark) == std::string_view::npos;
    };
    if (plain(golden) && plain(actual) && rerecorded != actual) {
        fuzz::property_failed("without wildcards re-recording writes the output", rerecorded);
    }
    // The golden text as matched differs from the output only where it did not match.
    const std::string as_matched = golden::golden_as_matched(golden, actual);
    if (matches && as_matched != actual && !golden::has_wildcards(golden)) {
        fuzz::property_failed("a matching text without wildcards is shown as the output");
    }
    return 0;
}
