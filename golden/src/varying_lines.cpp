#include "varying_lines.hpp"

#include <cstdlib>
#include <optional>

#include "common/lines.hpp"
#include "golden/pattern.hpp"

namespace golden {

namespace {

struct varying_kind {
    const char* what;     // "a time"
    const char* name;     // the placeholder's NAME
    std::string pattern;  // for `redact`, as the line's value is found
};

bool word_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A pattern matching `text` itself: the bytes that the syntax gives a meaning
// escaped.
std::string literal_pattern(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (std::string_view("\\.[]()|*+?{}^$").find(c) != std::string_view::npos) result += '\\';
        result += c;
    }
    return result;
}

std::vector<varying_kind> varying_kinds() {
    std::vector<varying_kind> kinds = {
        {"a time", "TIME", R"(\d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\d)"},
        {"a time", "TIME", R"(\d\d:\d\d:\d\d)"},
        {"a date", "DATE", R"(\d{4}-\d\d-\d\d)"},
        {"a UUID", "UUID", R"([0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12})"},
        {"a long hex id", "HEXID", R"([0-9a-fA-F]{16,})"},
        {"a temporary path", "TMP", R"(/tmp/\S+)"},
        {"a temporary path", "TMP", R"(/var/folders/\S+)"},
    };
    // The temporary folder that the suite runs with, where it is elsewhere.
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir == '/') {
        std::string_view dir = tmpdir;
        while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
        if (dir != "/tmp" && dir.size() > 1) {
            kinds.push_back({"a temporary path", "TMP", literal_pattern(dir) + R"(/\S+)"});
        }
    }
    // "pid" in any case, then blanks or one of ":=#": the suggestion keeps
    // the words as the line has them.
    kinds.push_back({"a process id", "PID", R"([Pp][Ii][Dd][ :=#]*\d+)"});
    return kinds;
}

}  // namespace

std::vector<std::string> varying_line_notes(std::string_view file, std::string_view content,
                                            unsigned first_line) {
    std::vector<std::pair<varying_kind, pattern>> kinds;
    for (varying_kind& kind : varying_kinds()) {
        compiled_pattern compiled = pattern::compile(kind.pattern);
        if (auto* p = std::get_if<pattern>(&compiled)) kinds.emplace_back(kind, std::move(*p));
    }
    std::vector<std::string> notes;
    unsigned number = first_line - 1;
    for (const std::string_view text_line : common::lines(content)) {
        ++number;
        const std::string_view line = common::without_feed(text_line);
        for (const auto& [kind, p] : kinds) {
            std::optional<pattern_match> found = p.search(line, 0);
            // "pid" is a word of its own, not the end of one ("rapid 12").
            while (found && kind.name == std::string_view("PID") && found->start > 0 &&
                   word_byte(line[found->start - 1])) {
                found = p.search(line, found->start + 1);
            }
            if (!found) continue;
            std::string suggested = kind.pattern;
            if (kind.name == std::string_view("PID")) {
                const std::string_view value = line.substr(found->start, found->end - found->start);
                suggested =
                    literal_pattern(value.substr(0, value.find_first_of("0123456789"))) + R"(\d+)";
            }
            notes.push_back("note: " + std::string(file) + ":" + std::to_string(number) +
                            " looks like " + kind.what + "; to keep it stable: redact " +
                            kind.name + " " + suggested);
            break;
        }
    }
    return notes;
}

}  // namespace golden
