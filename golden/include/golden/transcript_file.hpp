// Transcripts: a scenario written as a Markdown page. Its fenced code blocks
// whose info string is `console` are what runs; everything else is prose.
//
//   <!-- golden: redact ID [0-9a-f]{16} -->     settings, one directive a line
//                                              (a comment may span lines)
//   ```console
//   $ echo hello | rook deliver recvr sender    a command, run by bash
//   > continued                                 continues the command above
//   SENT:recvr                                  its expected output
//   [3]                                         last: its exit status (else 0)
//   ```
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "golden/case_file.hpp"

namespace golden {

// One command of a transcript and what it is to write.
struct transcript_command {
    unsigned line = 0;  // of its "$ " line
    // The command line for bash: the text after "$ ", each "> " line's after
    // a line feed.
    std::string text;
    // The first line as written, for failure texts: "$ rook list".
    std::string shown;
    // The expected lines, each with a line feed ("[N]" not among them), in
    // the layout of case goldens: wildcards, placeholders, literal lines.
    std::string expected;
    std::int32_t status = 0;
    // Where the expected lines (and "[N]") stand in the file, as bytes: what
    // the update mode replaces, and their first line.
    std::size_t offset = 0;
    std::size_t length = 0;
    unsigned expected_line = 0;
    // The line ending the update mode writes: that of the "$ " line; and the
    // blanks it writes before each line: those of the block's fence (which
    // every line of the block loses when it is read).
    std::string line_ending = "\n";
    std::string indent;
};

struct transcript_definition {
    // The scenario's NAME and the file as positions show it, and its settings
    // (the case-file directives that are settings: env, redact, ...).
    case_definition settings;
    // The file as golden records and actual outputs name it: relative to the
    // golden directory ("cases/NAME.md"), or absolute for a document.
    std::string golden_file;
    // Whether cases/NAME.home/ is copied in before the first command.
    bool prepared_home = false;
    // The file's bytes as read; every part the update mode writes lies in it.
    std::shared_ptr<const std::string> text;
    std::vector<transcript_command> commands;
};

// Parses the Markdown text of the transcript `name`, shown as `path`, read
// from `golden_file`. Throws case_file_error ("PATH:LINE: reason") for an
// unclosed console block or settings comment, a "> " line without a command,
// output before a block's first command, an "[N]" that is no exit status, a
// setting that does not parse, a transcript without a command, and the limits
// of case files (size, line length, NUL bytes).
transcript_definition parse_transcript(std::string name, std::string path, std::string golden_file,
                                       std::string text);

// Reads the Markdown file `file`, as parse_transcript parses it; a file that
// is not a regular file or cannot be read is a case_file_error at line 1.
transcript_definition read_transcript(const std::filesystem::path& file, std::string name,
                                      std::string path, std::string golden_file);

// Every NAME.md in `dir` (the golden directory's cases/ folder), in name
// order, as transcripts named NAME with cases/NAME.home/ copied in; none when
// `dir` does not exist. `shown_dir` is the folder as positions name it.
// Throws case_file_error for a file that is no valid transcript, and for a
// NAME that `cases` (the case files of the folder) has too.
std::vector<transcript_definition> load_transcripts(const std::filesystem::path& dir,
                                                    std::string_view shown_dir,
                                                    const std::vector<case_definition>& cases);

}  // namespace golden
