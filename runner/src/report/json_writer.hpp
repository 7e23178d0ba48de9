// The json form's line writer: one event per line, every member typed, so that
// whatever bytes a test leaves behind, each line stays one valid JSON object.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace runner::report {

// Builds one event line: "{ ", the members joined by ", ", " }" and a line break.
// Keys are the form's own words and go out escaped as they are.
class json_line {
  public:
    // A string member. The value is made well-formed UTF-8 first (each ill-formed
    // sequence becomes U+FFFD; well-formed text is unchanged), then escaped.
    json_line& string(std::string_view key, std::string_view value);
    // An unsigned number member, in decimal.
    json_line& number(std::string_view key, std::uint64_t value);
    json_line& boolean(std::string_view key, bool value);
    // A duration as a number of seconds (see seconds_number).
    json_line& seconds(std::string_view key, std::chrono::nanoseconds value);
    // The finished line; the builder is left empty.
    std::string finish();

  private:
    void key(std::string_view name);
    std::string text_ = "{ ";
    bool first_ = true;
};

}  // namespace runner::report
