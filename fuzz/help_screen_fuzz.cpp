// The help screen for any argument list, and the description packing it is made
// with, for any text and width.
//
// Input layout: the first byte is the packing width; the rest, cut at NUL bytes,
// is both the argument list of the help screen and, whole, the text to pack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/help.hpp"
#include "fuzz_support.hpp"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Columns as the packer counts them: UTF-8 continuation bytes take none.
std::size_t columns(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

// The words of `text`, in order.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        while (at < text.size() && is_blank(text[at])) ++at;
        std::size_t end = at;
        while (end < text.size() && !is_blank(text[end])) ++end;
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

void check_packing(std::string_view text, std::size_t width) {
    const auto rows = runner::cli::pack_description(text, width);
    std::vector<std::string_view> packed_words;
    for (const auto& row : rows) {
        const auto words = words_of(row);
        fuzz::require(!words.empty(), "no row is empty", row);
        fuzz::require(columns(row) <= width || words.size() == 1,
                      "a row fits the width unless it is one long word", row);
        fuzz::require(
            row.find("  ") == std::string::npos && !is_blank(row.front()) && !is_blank(row.back()),
            "words in a row are joined by one blank", row);
        packed_words.insert(packed_words.end(), words.begin(), words.end());
    }
    fuzz::require(packed_words == words_of(text), "packing keeps every word, in order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    if (input.empty()) return 0;
    const std::size_t width = static_cast<unsigned char>(input.front());
    const std::string_view rest = input.substr(1);

    check_packing(rest, width);

    std::vector<std::string> args;
    if (!rest.empty()) {
        for (const auto field : fuzz::split(rest, '\0')) args.emplace_back(field);
    }
    const std::string screen = runner::cli::help_screen(args);
    const std::string usage = "Usage: " + (args.empty() ? std::string("...") : args.front()) +
                              " [OPTIONS] [FILTERS...]\n";
    fuzz::require(screen.starts_with(usage), "the screen opens with the usage line", screen);
    fuzz::require(screen.ends_with("\n"), "the screen ends with a line break");
    return 0;
}
