/*
 * Turns failed checks into test_failure exceptions. The functions put the message text together
 * first and then throw, and the exception's constructor adds the stack frames. Only assert_that
 * can return to its caller; the others always throw.
 */
#include "runner/check.hpp"

#include <utility>

#include "capture/backtrace.hpp"
#include "capture/exception_text.hpp"

namespace runner {

// The frames are taken during construction, before the throw unwinds the stack, so the calls that
// led to the failed check are still on it.
test_failure::test_failure(std::string message, source_position where, failure_details details)
    : message_(std::move(message)),
      where_(where),
      details_(std::move(details)),
      frames_(capture::capture_frames()) {}

void fail(std::string message, source_position where) {
    throw test_failure(std::move(message), where);
}

void fail(std::string message, failure_details details, source_position where) {
    throw test_failure(std::move(message), where, std::move(details));
}

void assert_that(bool condition, std::string_view condition_text, source_position where) {
    if (!condition) {
        throw test_failure("assertion failed: " + std::string(condition_text), where);
    }
}

namespace detail {

void fail_comparison(std::string_view operation, std::string_view message, bool has_message,
                     const std::string& left, const std::string& right, source_position where) {
    std::string text = "assertion `left " + std::string(operation) + " right` failed";
    // A separate flag tells a given but empty message from none: the empty one still adds ": ".
    if (has_message) {
        text += ": ";
        text += message;
    }
    // Both labels are padded to eight characters, so the two values start in the same column.
    text += "\n  left: " + left + "\n right: " + right;
    throw test_failure(std::move(text), where);
}

void fail_near(const std::string& left, const std::string& right, const std::string& tolerance,
               source_position where) {
    // Here the longest label is "tolerance: ", so the other two are padded to its eleven
    // characters.
    throw test_failure("assertion `|left - right| <= tolerance` failed\n     left: " + left +
                           "\n    right: " + right + "\ntolerance: " + tolerance,
                       where);
}

void fail_throws(const std::type_info& expected, bool thrown_other, source_position where) {
    std::string text =
        "assertion failed: expected an exception of type " + capture::type_name(expected);
    if (thrown_other) {
        text += ", got " + capture::exception_text(capture::handled_exception());
    } else {
        text += ", none was thrown";
    }
    throw test_failure(std::move(text), where);
}

}  // namespace detail
}  // namespace runner
