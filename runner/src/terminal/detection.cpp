/*
 * Decides whether standard output is a terminal by asking for a console mode first and falling
 * back to the pipe's name.
 */
#include "terminal/detection.hpp"

namespace runner::terminal {

bool is_msys_pty_name(std::u16string_view name) {
    const std::size_t slash = name.rfind(u'\\');
    const std::u16string_view last =
        slash == std::u16string_view::npos ? name : name.substr(slash + 1);
    const bool terminal_kind = last.starts_with(u"msys-") || last.starts_with(u"cygwin-");
    return terminal_kind && last.find(u"-pty") != std::u16string_view::npos;
}

bool console_is_terminal(console& layer) {
    if (layer.has_console_mode()) return true;
    if (!layer.is_pipe()) return false;
    const auto name = layer.file_name();
    // The limit is in bytes: 260 units make 520 and pass, 261 make 522 and do not.
    if (!name || name->size() * sizeof(char16_t) > max_pipe_name_bytes) return false;
    return is_msys_pty_name(*name);
}

}  // namespace runner::terminal
