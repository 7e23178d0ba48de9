// Expansion of parameterised capability strings (the terminfo parameter language).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace runner::terminal {

// A capability string that does not follow the parameter language, or asks for
// more than it may (a field width beyond reason).
class expansion_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The variables %PA..%PZ / %gA..%gZ: they keep their values from one expansion
// to the next for the same terminal, so each terminal owns one set. (The
// lower-case ones live only for a single expansion.)
struct static_variables {
    std::array<std::int32_t, 26> values{};
};

// Expands `capability` with up to nine numeric parameters (missing ones are 0).
// Arithmetic is on 32-bit integers and wraps; division and remainder by zero
// give 0, and popping an empty stack gives 0, as terminals' descriptions have
// long relied on. Throws expansion_error for text that is not in the language.
std::string expand(std::string_view capability, std::span<const std::int32_t> parameters,
                   static_variables& statics);

}  // namespace runner::terminal
