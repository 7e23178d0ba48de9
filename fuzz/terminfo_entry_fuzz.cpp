// The compiled terminfo entry reader, fed raw file contents; every string it
// finds is then expanded as the terminal would expand it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "terminal/description.hpp"
#include "terminal/entry_reader.hpp"
#include "terminal/parameters.hpp"

namespace {

bool same(const runner::terminal::description& a, const runner::terminal::description& b) {
    return a.names == b.names && a.numbers == b.numbers && a.strings == b.strings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    const auto entry = runner::terminal::parse_entry(input);
    if (!entry) return 0;

    fuzz::require(entry->names.find('\0') == std::string::npos, "names end at their NUL",
                  entry->names);
    const bool short_numbers = static_cast<unsigned char>(input[1]) == 0x01;
    for (const auto& [name, value] : entry->numbers) {
        fuzz::require(value >= 0, "absent and cancelled numbers are left out", name);
        if (short_numbers) fuzz::require(value <= 0x7FFF, "16-bit numbers fit 16 bits", name);
    }
    for (const auto& [name, value] : entry->strings) {
        fuzz::require(value.find('\0') == std::string::npos, "strings end at their NUL", name);
    }

    // Whatever follows the string table (an extended section, or anything else)
    // leaves the standard capabilities as they are.
    std::string extended(input);
    extended.append("\x1e\x02\x00\xff\x7f", 5);
    const auto with_tail = runner::terminal::parse_entry(extended);
    fuzz::require(with_tail && same(*entry, *with_tail), "bytes after the entry change nothing");

    // The strings of a readable entry are what the terminal expands; a string
    // outside the parameter language is refused, never a crash.
    for (const auto& [name, value] : entry->strings) {
        runner::terminal::static_variables statics;
        const std::int32_t parameters[] = {1, 200};
        try {
            runner::terminal::expand(value, parameters, statics);
        } catch (const runner::terminal::expansion_error&) {
        }
    }
    return 0;
}
