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
#include <typeinfo>
#include <utility>
#include <vector>

#include "runner/value_text.hpp"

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

// What a failure tells the reports besides its message; every part may be left
// empty. The failure text shows the message unchanged either way.
struct failure_details {
    // One line naming what failed, for the reports that name a failure in a
    // line (the JUnit document's `message`); empty: the message's first
    // non-empty line.
    std::string summary;
    // The part of the message that is a unified diff (`---`/`+++` headers, `@@`
    // hunks, lines starting with ' ', '-' or '+'): `diff_length` bytes from
    // `diff_offset`, both clamped to the message. A coloured console report
    // shows its removed and added lines in the colours of its FAILED and ok
    // words. No diff when `diff_length` is 0.
    std::size_t diff_offset = 0;
    std::size_t diff_length = 0;
};

// Raised by every failed check. The runner catches it on the test's thread and
// writes the failure text.
class test_failure : public std::exception {
  public:
    test_failure(std::string message, source_position where, failure_details details = {});
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    const source_position& where() const noexcept { return where_; }
    const failure_details& details() const noexcept { return details_; }
    // Return addresses at the point of failure; empty unless backtraces are on.
    const std::vector<void*>& frames() const noexcept { return frames_; }

  private:
    std::string message_;
    source_position where_;
    failure_details details_;
    std::vector<void*> frames_;
};

// Ends the test with `message`.
[[noreturn]] void fail(std::string message, source_position where = source_position::current());
// Ends the test with `message`, telling the reports what `details` say of it.
[[noreturn]] void fail(std::string message, failure_details details,
                       source_position where = source_position::current());

// Fails with "assertion failed: " and `condition_text` when `condition` is false.
void assert_that(bool condition, std::string_view condition_text,
                 source_position where = source_position::current());

namespace detail {

[[noreturn]] void fail_comparison(std::string_view operation, std::string_view message,
                                  bool has_message, const std::string& left,
                                  const std::string& right, source_position where);
[[noreturn]] void fail_near(const std::string& left, const std::string& right,
                            const std::string& tolerance, source_position where);
// The failure of assert_throws; called while the other exception, if any, is
// being handled.
[[noreturn]] void fail_throws(const std::type_info& expected, bool thrown_other,
                              source_position where);

template <class L, class R>
concept equality_comparable = requires(const L& left, const R& right) {
    { left == right } -> std::convertible_to<bool>;
};
template <class L, class R>
concept inequality_comparable = requires(const L& left, const R& right) {
    { left != right } -> std::convertible_to<bool>;
};
template <class L, class R>
concept less_comparable = requires(const L& left, const R& right) {
    { left < right } -> std::convertible_to<bool>;
};
template <class L, class R>
concept less_equal_comparable = requires(const L& left, const R& right) {
    { left <= right } -> std::convertible_to<bool>;
};
template <class L, class R>
concept greater_comparable = requires(const L& left, const R& right) {
    { left > right } -> std::convertible_to<bool>;
};
template <class L, class R>
concept greater_equal_comparable = requires(const L& left, const R& right) {
    { left >= right } -> std::convertible_to<bool>;
};

}  // namespace detail

// The value checks: each fails with "assertion `left OP right` failed" (and ": "
// and `message` when given) and the two values as runner::render shows them,
// the actual value (left) first:
//
//   assertion `left == right` failed: exit code
//     left: 1
//    right: 0
//
// Two values that the operator cannot compare do not compile.
#define RUNNER_DETAIL_VALUE_CHECK(NAME, OP, CONCEPT)                                               \
    template <class L, class R>                                                                    \
    void NAME(const L& left, const R& right, source_position where = source_position::current()) { \
        static_assert(detail::CONCEPT<L, R>,                                                       \
                      "runner::" #NAME ": the two values cannot be compared with " #OP);           \
        if constexpr (detail::CONCEPT<L, R>) {                                                     \
            if (!static_cast<bool>(left OP right)) {                                               \
                detail::fail_comparison(#OP, {}, false, render(left), render(right), where);       \
            }                                                                                      \
        }                                                                                          \
    }                                                                                              \
    template <class L, class R>                                                                    \
    void NAME(const L& left, const R& right, std::string_view message,                             \
              source_position where = source_position::current()) {                                \
        static_assert(detail::CONCEPT<L, R>,                                                       \
                      "runner::" #NAME ": the two values cannot be compared with " #OP);           \
        if constexpr (detail::CONCEPT<L, R>) {                                                     \
            if (!static_cast<bool>(left OP right)) {                                               \
                detail::fail_comparison(#OP, message, true, render(left), render(right), where);   \
            }                                                                                      \
        }                                                                                          \
    }

RUNNER_DETAIL_VALUE_CHECK(assert_eq, ==, equality_comparable)
RUNNER_DETAIL_VALUE_CHECK(assert_ne, !=, inequality_comparable)
RUNNER_DETAIL_VALUE_CHECK(assert_lt, <, less_comparable)
RUNNER_DETAIL_VALUE_CHECK(assert_le, <=, less_equal_comparable)
RUNNER_DETAIL_VALUE_CHECK(assert_gt, >, greater_comparable)
RUNNER_DETAIL_VALUE_CHECK(assert_ge, >=, greater_equal_comparable)

#undef RUNNER_DETAIL_VALUE_CHECK

// Fails when the two floating-point values differ by more than `tolerance`
// (or either is NaN):
//
//   assertion `|left - right| <= tolerance` failed
//        left: 0.30000000000000004
//       right: 0.31
//   tolerance: 0.001
template <std::floating_point T>
void assert_near(T left, std::type_identity_t<T> right, std::type_identity_t<T> tolerance,
                 source_position where = source_position::current()) {
    const T difference = left > right ? left - right : right - left;
    if (!(difference <= tolerance)) {
        detail::fail_near(render(left), render(right), render(tolerance), where);
    }
}

// Fails unless calling `call` throws an exception of type E (or derived from
// it). A failed check inside `call` ends the test as its own failure.
//
//   assertion failed: expected an exception of type std::invalid_argument, none was thrown
//   assertion failed: expected an exception of type std::invalid_argument, got
//   std::runtime_error: boom
template <class E, class F>
void assert_throws(F&& call, source_position where = source_position::current()) {
    if constexpr (std::is_same_v<std::remove_cv_t<E>, test_failure>) {
        try {
            std::forward<F>(call)();
        } catch (const test_failure&) {
            return;
        } catch (...) {
            detail::fail_throws(typeid(E), true, where);
        }
    } else {
        try {
            std::forward<F>(call)();
        } catch (const test_failure&) {
            throw;
        } catch (const E&) {
            return;
        } catch (...) {
            detail::fail_throws(typeid(E), true, where);
        }
    }
    detail::fail_throws(typeid(E), false, where);
}

}  // namespace runner
