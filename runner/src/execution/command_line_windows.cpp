/*
 * Splits the process's UTF-16 command line and converts each argument to UTF-8, with argv as the
 * fallback.
 */
#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "common/utf16.hpp"
#include "execution/command_line.hpp"

namespace runner::execution {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    // The array and its strings are one block that the caller must release with LocalFree, here on
    // every return.
    const std::unique_ptr<wchar_t*, decltype(&LocalFree)> wide(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    if (wide == nullptr || count != argc) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(common::utf8_of(wide.get()[i]));
    return args;
}

}  // namespace runner::execution
