#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <memory>

#include "execution/command_line.hpp"

namespace runner::execution {
namespace {

// UTF-16 to UTF-8; a surrogate without its partner is encoded as if it were a
// character (three bytes that no UTF-8 decoder accepts).
std::string utf8_of(const wchar_t* text) {
    std::string out;
    for (const wchar_t* at = text; *at != L'\0'; ++at) {
        std::uint32_t code = static_cast<std::uint16_t>(*at);
        const auto next = static_cast<std::uint16_t>(at[1]);
        if (code >= 0xD800 && code < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            ++at;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<wchar_t*, decltype(&LocalFree)> wide(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    if (wide == nullptr || count != argc) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(utf8_of(wide.get()[i]));
    return args;
}

}  // namespace runner::execution
