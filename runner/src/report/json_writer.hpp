// Escaping for the json form: strings are escaped byte by byte, so any bytes a
// test leaves behind can stand in a line without breaking it.
#pragma once

#include <string>
#include <string_view>

namespace runner::report {

// Appends `text` as a JSON string, quotes included: `"` and `\` get a backslash,
// 0x08 0x09 0x0A 0x0C 0x0D the short escapes, other bytes below 0x20 and 0x7F
// "\u00xx" in lower-case hex; every other byte is copied unchanged.
void append_json_string(std::string& line, std::string_view text);

// Builds one event line: "{ ", the members joined by ", ", " }" and a line break.
class json_line {
  public:
    // A member whose value is already JSON (a number, true, false).
    json_line& raw(std::string_view key, std::string_view value);
    json_line& string(std::string_view key, std::string_view value);
    // The finished line; the builder is left empty.
    std::string finish();

  private:
    void key(std::string_view name);
    std::string text_ = "{ ";
    bool first_ = true;
};

}  // namespace runner::report
