// The console calls that colour and terminal detection need, behind a small
// interface: the real calls on Windows, a fake one in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace runner::terminal {

// Every operation is about the console of standard output.
class console {
  public:
    virtual ~console() = default;
    // The screen buffer's text attributes (GetConsoleScreenBufferInfo), or nothing
    // when standard output is not a console.
    virtual std::optional<std::uint16_t> text_attributes() = 0;
    // SetConsoleTextAttribute; callers do not depend on its success.
    virtual void set_text_attributes(std::uint16_t attributes) = 0;
    // Whether GetConsoleMode succeeds.
    virtual bool has_console_mode() = 0;
    // Whether GetFileType says pipe.
    virtual bool is_pipe() = 0;
    // The file name in UTF-16 units (GetFileInformationByHandleEx, name
    // information), or nothing when it cannot be had.
    virtual std::optional<std::u16string> file_name() = 0;
};

// The platform's console, or null on a platform that has no console with text
// attributes.
std::unique_ptr<console> platform_console();

}  // namespace runner::terminal
