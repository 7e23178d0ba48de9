// Re-recording a transcript: the expected lines of a command whose output or
// status differ, written so that every line that still matches stays as it
// stands and nothing the tool wrote reads as a command, a fence or a status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "golden/transcript_file.hpp"

namespace golden {

// A command's output as the transcript meets it: `text` with the
// placeholders and redactions put in, `raw` as the command wrote it (standard
// output and standard error on one pipe), both ending with a line feed unless
// empty; the placeholders the replacements write.
struct transcript_output {
    std::string_view text;
    std::string_view raw;
    std::vector<std::string> placeholders = {};
};

// The output as the transcript compares it: a last line without a line feed
// is given one.
std::string with_final_feed(std::string_view output);

// The command's expected lines and exit status match the output and `status`.
bool command_matches(const transcript_command& command, const transcript_output& output,
                     std::int32_t status);

// The bytes to stand in place of the command's expected lines (and "[N]") for
// this output and `status`, in the command's line ending: each expected line
// that still matches kept (wildcards, placeholders, literal lines), the others
// the output's; an output line that reads as golden syntax as a literal line,
// and one that reads as a command, a continuation, a fence or the status with
// a leading "[..]", one that ends in a carriage return as a literal line
// (the return before the mark); "[N]" last when `status` is not 0; each line
// with the block's indent.
std::string rerecorded_expected(const transcript_command& command, const transcript_output& output,
                                std::int32_t status);

}  // namespace golden
