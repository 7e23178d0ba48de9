// Lines of a recorded golden text that look like they vary from run to run (a
// date or time, a UUID, a long hex id, a temporary path, a process id), each
// with a redaction that would keep it stable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace golden {

// One note for each line of `content` (the text recorded into the golden file
// `file`, relative to the golden directory) that holds such a value, in line
// order, the first kind that a line shows:
// "note: cases/info.stdout:2 looks like a time; to keep it stable: redact TIME
// PATTERN", PATTERN one that the case's `redact` directive takes and that
// matches the value. The lines are numbered from `first_line` (content that is
// a part of its file, a transcript's expected lines, gives the file's numbers).
std::vector<std::string> varying_line_notes(std::string_view file, std::string_view content,
                                            unsigned first_line = 1);

}  // namespace golden
