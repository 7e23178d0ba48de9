// The runner's one JSON string escape, for the json form and for anything else
// of the project that writes JSON.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Appends `text` as a JSON string, quotes included: `"` and `\` get a backslash,
// 0x08 0x09 0x0A 0x0C 0x0D the short escapes, other bytes below 0x20 and 0x7F
// "\u00xx" in lower-case hex; every other byte is copied unchanged, so the result
// is valid JSON when `text` is valid UTF-8.
void append_json_string(std::string& out, std::string_view text);

}  // namespace common
