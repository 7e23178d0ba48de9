// Escaping for the junit form: attribute values and captured output as
// character data, neither of which may ever contain a line break.
#pragma once

#include <string>
#include <string_view>

namespace runner::report {

// Appends `value` for a double-quoted attribute: "&", "<" and `"` become
// references, and so do line feed, carriage return and tab ("&#xA;", "&#xD;",
// "&#x9;"), which a reader would otherwise turn into blanks.
void append_attribute(std::string& document, std::string_view value);

// Turns captured output into character data: CDATA blocks split so that none
// holds "]]>" or "<?", each line break written as "&#xA;" (a carriage return
// as "&#xD;") between blocks, and empty blocks dropped except at the very start
// or end.
std::string character_data(std::string_view output);

// Both decode their input as UTF-8 (ill-formed sequences become U+FFFD) and
// replace the characters that XML 1.0 does not allow anywhere in a document
// (control characters other than tab, line feed and carriage return, and
// U+FFFE, U+FFFF) by U+FFFD, so that no output of a test can make the
// document unreadable.

}  // namespace runner::report
