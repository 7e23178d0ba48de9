/*
 * Builds one JSON object as text: each member call appends its name through key, which places the
 * separators, then its value, and returns the line so that calls chain until finish takes the
 * text.
 */
#include "report/json_writer.hpp"

#include <utility>

#include "common/json_string.hpp"
#include "report/time_display.hpp"
#include "runner/text.hpp"

namespace runner::report {

void json_line::key(std::string_view name) {
    if (!first_) text_ += ", ";
    first_ = false;
    common::append_json_string(text_, name);
    text_ += ": ";
}

json_line& json_line::string(std::string_view name, std::string_view value) {
    key(name);
    common::append_json_string(text_, utf8_lossy(value));
    return *this;
}

json_line& json_line::number(std::string_view name, std::uint64_t value) {
    key(name);
    text_ += std::to_string(value);
    return *this;
}

json_line& json_line::boolean(std::string_view name, bool value) {
    key(name);
    text_ += value ? "true" : "false";
    return *this;
}

json_line& json_line::seconds(std::string_view name, std::chrono::nanoseconds value) {
    key(name);
    text_ += seconds_number(value);
    return *this;
}

std::string json_line::finish() {
    // A line without members still holds "{ ", so the shorter ending gives "{ }" with a single
    // blank.
    text_ += first_ ? "}\n" : " }\n";
    first_ = true;
    return std::exchange(text_, "{ ");
}

}  // namespace runner::report
