// Checks that end a test at once with a failure that carries a message and the
// source position of the failed check.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if !defined(__clang__)
#include <source_location>
#endif

namespace runner {

// A position in the source, taken at the call site of a check. The file is the
// path the build recorded (relative to the project root when the build maps it).
struct source_position {
    const char* file = "";
    unsigned line = 0;
    unsigned column = 0;

#if defined(__clang__)
    static constexpr source_position current(const char* file = __builtin_FILE(),
                                             unsigned line = __builtin_LINE(),
                                             unsigned column = __builtin_COLUMN()) noexcept {
        return {file, line, column};
    }
#else
    static constexpr source_position current(
        std::source_location where = std::source_location::current()) noexcept {
        return {where.file_name(), where.line(), where.column()};
    }
#endif
};

// Raised by every failed check. The runner catches it on the test's thread and
// writes the failure text.
class test_failure : public std::exception {
  public:
    test_failure(std::string message, source_position where);
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    const source_position& where() const noexcept { return where_; }
    // Return addresses at the point of failure; empty unless backtraces are on.
    const std::vector<void*>& frames() const noexcept { return frames_; }

  private:
    std::string message_;
    source_position where_;
    std::vector<void*> frames_;
};

// A byte sequence, rendered in messages as "[1, 2, 3]". A longer sequence than
// rendered_bytes_limit shows its first rendered_bytes_limit bytes, then "…" and
// the count of the bytes left out: "[1, 2, … 3 more bytes]".
using bytes = std::vector<std::uint8_t>;
inline constexpr std::size_t rendered_bytes_limit = 4096;

// Renderings of values in the left and right lines of an equality failure.
std::string render(const bytes& value);
std::string render(std::string_view value);  // quoted, with escapes
std::string render(bool value);
template <std::integral T>
requires(!std::same_as<T, bool>) std::string render(T value) {
    return std::to_string(value);
}
inline std::string render(const std::string& value) {
    return render(std::string_view(value));
}
inline std::string render(const char* value) {
    return render(std::string_view(value));
}

// Ends the test with `message`.
[[noreturn]] void fail(std::string message, source_position where = source_position::current());

// Fails with "assertion failed: " and `condition_text` when `condition` is false.
void assert_that(bool condition, std::string_view condition_text,
                 source_position where = source_position::current());

namespace detail {
[[noreturn]] void fail_equality(std::string_view message, bool has_message, const std::string& left,
                                const std::string& right, source_position where);
}

// Fails with "assertion `left == right` failed" and the two rendered values when
// they differ. The actual value goes first.
template <class L, class R>
void assert_eq(const L& left, const R& right, source_position where = source_position::current()) {
    if (!(left == right)) {
        detail::fail_equality({}, false, render(left), render(right), where);
    }
}

// As above, with ": " and `message` after the first line's text.
template <class L, class R>
void assert_eq(const L& left, const R& right, std::string_view message,
               source_position where = source_position::current()) {
    if (!(left == right)) {
        detail::fail_equality(message, true, render(left), render(right), where);
    }
}

}  // namespace runner
