// Documents checked as transcripts: the Markdown files outside the golden
// folder that the list file `documents` in it names, one path from the project
// root a line ('#' starts a comment line; blank lines are ignored).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "golden/transcript_file.hpp"

namespace golden {

// The NAME of the document `path`'s scenario golden_NAME: "doc_" and the
// path's ASCII letters and digits in lower case, every other run of
// characters one '_' ("rook/README.md" -> "doc_rook_readme_md").
std::string document_name(std::string_view path);

// The documents that the list file `list` (shown as `shown_list`) names, in
// its order, each read from under `root` and parsed as a transcript; none when
// the list does not exist. Throws case_file_error ("LIST:LINE: reason") for a
// path that is absolute, climbs out of `root`, lies inside `golden` (the
// golden folder, whose transcripts are cases/NAME.md) or names no file, for
// two lines of one scenario name, and for a document that is no valid
// transcript (at its own line).
std::vector<transcript_definition> load_documents(const std::filesystem::path& list,
                                                  std::string_view shown_list,
                                                  const std::filesystem::path& root,
                                                  const std::filesystem::path& golden);

}  // namespace golden
