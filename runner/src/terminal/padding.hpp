// Padding markers inside capability strings.
#pragma once

#include <string>
#include <string_view>

namespace runner::terminal {

// Removes the delay markers "$<n>" ("n" digits with an optional decimal part,
// optionally followed by "*" and "/") from an expanded capability. They ask for
// a pause on slow serial lines, not for bytes on the stream; anything that only
// resembles a marker stays as it is.
std::string strip_padding(std::string_view sequence);

}  // namespace runner::terminal
