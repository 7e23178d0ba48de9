/*
 * Answers the console questions with Win32 calls on the standard output handle. platform_console
 * hands out an object for colour work, while stdout_is_terminal makes a short-lived one and lets
 * console_is_terminal decide. The objects hold no state; the handle is looked up again at each
 * call.
 */
#include <windows.h>

#include <cstddef>

#include "terminal/console.hpp"
#include "terminal/detection.hpp"
#include "terminal/setup.hpp"

namespace runner::terminal {

namespace {

class windows_console final : public console {
  public:
    std::optional<std::uint16_t> text_attributes() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        // The call fails when the handle is a file or a pipe, which is how redirected output is
        // told from a console.
        if (!GetConsoleScreenBufferInfo(out(), &info)) return std::nullopt;
        return static_cast<std::uint16_t>(info.wAttributes);
    }

    void set_text_attributes(std::uint16_t attributes) override {
        SetConsoleTextAttribute(out(), attributes);
    }

    bool has_console_mode() override {
        DWORD mode = 0;
        return GetConsoleMode(out(), &mode) != 0;
    }

    bool is_pipe() override { return GetFileType(out()) == FILE_TYPE_PIPE; }

    std::optional<std::u16string> file_name() override {
        // Room for names longer than any that is accepted, so that the length
        // rule, not this buffer, decides.
        constexpr std::size_t name_units = 1024;
        alignas(FILE_NAME_INFO) unsigned char
            buffer[sizeof(FILE_NAME_INFO) + name_units * sizeof(WCHAR)];
        if (!GetFileInformationByHandleEx(out(), FileNameInfo, buffer, sizeof buffer)) {
            return std::nullopt;
        }
        const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
        const std::size_t room = sizeof buffer - offsetof(FILE_NAME_INFO, FileName);
        // FileNameLength counts bytes and the name has no terminating NUL, so the length is
        // checked against the space behind the field's offset and then halved to get UTF-16 units.
        if (info->FileNameLength > room) return std::nullopt;
        return std::u16string(reinterpret_cast<const char16_t*>(info->FileName),
                              info->FileNameLength / sizeof(WCHAR));
    }

  private:
    static HANDLE out() { return GetStdHandle(STD_OUTPUT_HANDLE); }
};

}  // namespace

std::unique_ptr<console> platform_console() {
    return std::make_unique<windows_console>();
}

bool stdout_is_terminal() {
    windows_console layer;
    return console_is_terminal(layer);
}

}  // namespace runner::terminal
