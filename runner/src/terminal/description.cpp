/*
 * Finds capabilities by name, a missing one being an ordinary result, and builds one small fixed
 * description.
 */
#include "terminal/description.hpp"

namespace runner::terminal {

std::optional<std::int32_t> description::number(std::string_view name) const {
    const auto it = numbers.find(name);
    if (it == numbers.end()) return std::nullopt;
    return it->second;
}

const std::string* description::string(std::string_view name) const {
    const auto it = strings.find(name);
    return it == strings.end() ? nullptr : &it->second;
}

description cygwin_description() {
    description d;
    d.names = "cygwin";
    d.numbers["colors"] = 8;
    d.strings["sgr0"] = "\x1b[0m";
    d.strings["bold"] = "\x1b[1m";
    // Parameter 1 expands to ESC[31m; the single-digit form suits colour numbers 0 to 7, in line
    // with the colors value.
    d.strings["setaf"] = "\x1b[3%p1%dm";
    d.strings["setab"] = "\x1b[4%p1%dm";
    return d;
}

}  // namespace runner::terminal
