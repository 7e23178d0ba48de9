// The help screen that -h and --help print.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace runner::cli {

// The whole screen, ending with a line break: the usage line for args[0] ("..."
// when args is empty), one entry per visible option of the option table, the
// suite's own `section` when not empty (after a blank line), the notes on
// filters, threads, order and capture, and how tests are declared.
std::string help_screen(const std::vector<std::string>& args, std::string_view section = {});

// An option entry's description packed into rows of at most `width` characters:
// each line of the trimmed text on its own, its words joined by one blank
// greedily; a word longer than `width` stands alone. Exposed for its tests.
std::vector<std::string> pack_description(std::string_view description, std::size_t width);

}  // namespace runner::cli
