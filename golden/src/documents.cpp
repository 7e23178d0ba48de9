/*
 * Reads a list of document paths, one a line, and turns the documents into transcript definitions
 * in list order. A line passes through lexical checks of the path, then a look at the file system,
 * then a check that its scenario name is still free, and only then is the document read. The first
 * line that fails a check ends the load with an error that names the list and the line number, so
 * no partial result is returned.
 */
#include "golden/documents.hpp"

#include <algorithm>
#include <system_error>

#include "common/lines.hpp"
#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "runner/text.hpp"

namespace golden {

namespace fs = std::filesystem;

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// True when the lexical, normal `path` starts with every name of `folder`.
bool within(const fs::path& path, const fs::path& folder) {
    // The paths are compared name by name, not as text, so /a/bc does not count as lying in /a/b.
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a final separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

}  // namespace

// Letters are lowered, digits kept, and a run of other bytes becomes a single '_':
// "docs/How-To.md" gives "doc_docs_how_to_md". Different paths can share a name, which
// load_documents has to catch.
std::string document_name(std::string_view path) {
    std::string name = "doc_";
    bool run = false;
    for (const char c : path) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (letter || (c >= 'A' && c <= 'Z')) {
            name += letter ? c : static_cast<char>(c - 'A' + 'a');
            run = false;
        } else if (!run) {
            name += '_';
            run = true;
        }
    }
    return name;
}

std::vector<transcript_definition> load_documents(const fs::path& list, std::string_view shown_list,
                                                  const fs::path& root, const fs::path& golden) {
    std::error_code status_error;
    // The link itself is looked at, so a list that is a dangling link is not taken for an absent
    // one and goes on to the read.
    if (fs::symlink_status(list, status_error).type() == fs::file_type::not_found) return {};
    const std::string shown(shown_list);
    std::string text;
    try {
        text = read_input_file(list, max_case_file_bytes);
    } catch (const read_error& error) {
        throw case_file_error(shown + ":1: cannot be read: " + error.text);
    }
    std::vector<transcript_definition> documents;
    unsigned number = 0;
    for (const std::string_view with_feed : common::lines(text)) {
        ++number;
        std::string_view line = common::without_feed(with_feed);
        // trimmed takes off blanks and tabs but no carriage return, so the one of a CRLF ending
        // has to go first.
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        const auto error = [&](const std::string& reason) {
            return case_file_error(shown + ":" + std::to_string(number) + ": " + reason);
        };
        const std::string path = runner::utf8_lossy(line);
        const fs::path relative = fs::path(std::string(line)).lexically_normal();
        if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
            throw error("'" + path + "' is not a path relative to the project root");
        }
        // Normalising moves any ".." that climbs out to the front, so the first name is enough to
        // look at: "a/../../b" becomes "../b", while "a/.." becomes "." and names the root itself.
        if (relative.empty() || *relative.begin() == ".." || relative == ".") {
            throw error("'" + path + "' does not lie inside the project root");
        }
        const fs::path file = (root / relative).lexically_normal();
        if (within(file, golden.lexically_normal())) {
            throw error("'" + path +
                        "' lies inside the golden folder, whose transcripts are cases/NAME.md");
        }
        std::error_code kind_error;
        // This follows links, so a link to a regular file is accepted. A failure other than a
        // missing file also ends in one of the two errors below, since its type is not regular.
        const fs::file_status status = fs::status(file, kind_error);
        if (status.type() == fs::file_type::not_found) {
            throw error("the document " + path + " does not exist");
        }
        if (status.type() != fs::file_type::regular) {
            throw error("the document " + path + " is not a regular file");
        }
        const std::string name = document_name(line);
        // "a-b.md" and "a/b.md" both become doc_a_b_md; the second one is refused here.
        for (const transcript_definition& other : documents) {
            if (other.settings.name == name) {
                throw error("'" + path + "' has the scenario name golden_" + name + ", as " +
                            other.settings.path + " has");
            }
        }
        documents.push_back(read_transcript(file, name, path, path_text(file)));
    }
    return documents;
}

}  // namespace golden
