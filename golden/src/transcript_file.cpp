/*
 * Reads Markdown transcripts, in which console blocks hold commands with their expected output,
 * into transcript_definition values. load_transcripts lists a folder, read_transcript reads one
 * file, and parse_transcript checks name and size before a transcript_parser goes through the text
 * once, line by line. The parser is a state machine: prose opens blocks and comments, and their
 * closing line leads back to prose. For each command it keeps both the expected text and the byte
 * range that text has in the file, so offsets are always counted in the unmodified text.
 */
#include "golden/transcript_file.hpp"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "common/lines.hpp"
#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "golden_match.hpp"
#include "runner/text.hpp"

namespace golden {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// Returns a view into the same characters, so the result lives only as long as the text behind it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A fence line: at most three blanks, then a run of at least three '`' or '~'.
struct fence {
    std::size_t indent = 0;  // the blanks before the run
    char mark = 0;
    std::size_t length = 0;
    std::string_view info;  // what follows the run, trimmed
};

std::optional<fence> fence_line(std::string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && indent < 4 && line[indent] == ' ') ++indent;
    // A fourth blank means that the line is no fence. The second test also keeps line[indent]
    // within the line, which may be empty or all blanks.
    if (indent > 3 || indent == line.size()) return std::nullopt;
    const char mark = line[indent];
    if (mark != '`' && mark != '~') return std::nullopt;
    std::size_t end = indent;
    while (end < line.size() && line[end] == mark) ++end;
    if (end - indent < 3) return std::nullopt;
    const std::string_view info = trimmed(line.substr(end));
    // A line such as ```` ```a``` ```` is inline code, not the start of a block.
    if (mark == '`' && info.find('`') != std::string_view::npos) return std::nullopt;
    return fence{indent, mark, end - indent, info};
}

// The closing run may be longer than the opening one but not shorter, and nothing but blanks may
// follow it. A block opened with four backticks can therefore show a fence of three.
bool closes(const fence& open, std::string_view line) {
    const std::optional<fence> f = fence_line(line);
    return f && f->mark == open.mark && f->length >= open.length && f->info.empty();
}

bool console_info(std::string_view info) {
    // Without a blank find_first_of gives npos, which min turns into the whole length. "console
    // title" counts as console, "consoles" does not.
    const std::string_view word = info.substr(0, std::min(info.find_first_of(" \t"), info.size()));
    return word == "console";
}

// A line of a block that is a golden line compared literally, whatever it
// starts with: "$ x (literal)" is an expected line, not a command.
bool literal_line(std::string_view line) {
    return line.ends_with(literal_mark);
}

bool command_line(std::string_view line) {
    // The blank is required: "$" or "$x" is output.
    return line.starts_with("$ ") && !literal_line(line);
}

bool continuation_line(std::string_view line) {
    // A bare ">" continues the command with an empty line.
    return (line.starts_with("> ") || line == ">") && !literal_line(line);
}

// "[N]": a bracketed number, with a sign or not.
bool status_form(std::string_view line) {
    // At least three characters leave one between the brackets, so front() below has something to
    // read.
    if (line.size() < 3 || line.front() != '[' || line.back() != ']') return false;
    std::string_view inside = line.substr(1, line.size() - 2);
    if (inside.front() == '-' || inside.front() == '+') inside.remove_prefix(1);
    // all_of holds for an empty range, so "[+]" needs the separate test. The size of the number is
    // not judged here: "[99999]" has the form too, and end_command decides on it.
    return !inside.empty() &&
           std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Fills the definition it was given by reference, which must outlive it. The state carries over
// from line to line, so one parser serves one text.
class transcript_parser {
  public:
    explicit transcript_parser(transcript_definition& result) : result_(result) {}

    // Takes the path from the result, so parse_transcript must set it before anything can fail.
    case_file_error error(unsigned line, const std::string& reason) const {
        return case_file_error(result_.settings.path + ":" + std::to_string(line) + ": " + reason);
    }

    void parse(std::string_view text) {
        unsigned number = 0;
        for (const std::string_view with_feed : common::lines(text)) {
            ++number;
            // The lines are views into `text`, so the distance between the pointers is the line's
            // byte offset.
            const std::size_t offset = static_cast<std::size_t>(with_feed.data() - text.data());
            std::string_view line = common::without_feed(with_feed);
            std::string_view ending = with_feed.substr(line.size());
            // For "a\r\n" the line becomes "a" and the ending "\r\n". Together they keep the full
            // length, which console needs to find the next offset.
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
                ending = with_feed.substr(line.size());
            }
            if (line.size() > max_case_line_bytes) {
                throw error(number, "the line is longer than the " +
                                        std::to_string(max_case_line_bytes) + " bytes allowed");
            }
            if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
                throw error(number, "a NUL byte in column " + std::to_string(nul + 1) +
                                        " (a transcript is text)");
            }
            // The local variable hides the method of the same name, hence this->.
            this->line(line, ending, number, offset);
        }
        // A fence of another kind or an ordinary comment may run to the end of the file. An open
        // console block would leave its last command without its expected output, and an open
        // golden: comment could have swallowed the text after it as settings.
        switch (state_) {
            case state::console:
                throw error(opened_, "the console block is not closed");
            case state::settings:
                throw error(opened_, "the golden: comment is not closed with -->");
            case state::prose:
            case state::other_block:
            case state::comment:
                break;
        }
        if (result_.commands.empty()) {
            throw error(1, "the transcript has no command (a '$ ' line in a console block)");
        }
    }

  private:
    enum class state { prose, console, other_block, comment, settings };

    void line(std::string_view line, std::string_view ending, unsigned number, std::size_t offset) {
        switch (state_) {
            case state::prose:
                return prose(line, number);
            case state::other_block:
                if (closes(fence_, line)) state_ = state::prose;
                return;
            case state::comment:
                if (line.find("-->") != std::string_view::npos) state_ = state::prose;
                return;
            case state::settings: {
                // Without "-->" this is npos, and substr then takes the whole line as a setting.
                const std::size_t end = line.find("-->");
                setting(line.substr(0, end), number);
                if (end != std::string_view::npos) state_ = state::prose;
                return;
            }
            case state::console:
                return console(line, ending, number, offset);
        }
    }

    void prose(std::string_view line, unsigned number) {
        if (const std::optional<fence> f = fence_line(line)) {
            fence_ = *f;
            opened_ = number;
            // Both kinds of block wait for the fence stored above, but only a console block has
            // its lines interpreted.
            state_ = console_info(f->info) ? state::console : state::other_block;
            in_block_ = false;
            return;
        }
        std::string_view rest = trimmed(line);
        // A comment counts only when it starts its line; one that follows other text is prose.
        if (!rest.starts_with("<!--")) return;
        rest.remove_prefix(4);
        const std::size_t end = rest.find("-->");
        std::string_view inside = trimmed(rest.substr(0, end));
        if (!inside.starts_with("golden:")) {
            // An ordinary comment left open hides the lines up to "-->", including fences in them.
            if (end == std::string_view::npos) state_ = state::comment;
            return;
        }
        inside.remove_prefix(std::string_view("golden:").size());
        opened_ = number;
        setting(inside, number);
        // "<!-- golden: ... -->" on one line is complete, so the state stays prose; otherwise each
        // following line is a setting of its own.
        if (end == std::string_view::npos) state_ = state::settings;
    }

    void setting(std::string_view text, unsigned number) {
        text = trimmed(text);
        if (text.empty() || text.front() == '#') return;
        parse_case_setting(result_.settings, text, number);
    }

    void console(std::string_view line, std::string_view ending, unsigned number,
                 std::size_t offset) {
        // Tested first, so a closing fence is never taken for output.
        if (closes(fence_, line)) {
            // The offset is that of the fence line, which keeps the fence out of the command's
            // range.
            end_command(offset);
            state_ = state::prose;
            return;
        }
        // Where the next line starts; the lines of an indented block lose as
        // many blanks as its fence has.
        const std::size_t next = offset + line.size() + ending.size();
        // In a block indented by two, "  $ ls" becomes "$ ls" and "    x" keeps two blanks; a line
        // with fewer blanks loses those it has. `next` is taken before this, as it needs the full
        // length.
        for (std::size_t i = 0; i < fence_.indent && line.starts_with(' '); ++i) {
            line.remove_prefix(1);
        }
        if (command_line(line)) {
            // The previous command of the block, if there is one, ends where this line begins.
            end_command(offset);
            transcript_command command;
            command.line = number;
            command.text = std::string(line.substr(2));
            command.shown = std::string(line);
            command.line_ending = std::string(ending.empty() ? "\n" : ending);
            command.indent = std::string(fence_.indent, ' ');
            result_.commands.push_back(std::move(command));
            in_block_ = true;
            continuing_ = true;
            // Set even when no output follows: the range is then empty but still marks the place
            // right after the command.
            start_expected(next, number + 1);
            return;
        }
        // Once output has begun, a "> " line is output as well.
        if (continuation_line(line) && (!in_block_ || continuing_)) {
            if (!in_block_) throw error(number, "a '> ' line without a command before it");
            transcript_command& command = result_.commands.back();
            // The minimum covers a bare ">", which is shorter than the two characters to drop.
            command.text += "\n" + std::string(line.substr(std::min<std::size_t>(2, line.size())));
            // Moves the start of the expected output past this continuation line.
            start_expected(next, number + 1);
            return;
        }
        if (!in_block_) {
            // Blank lines may stand before the first command.
            if (trimmed(line).empty()) return;
            throw error(number, "a line before the first command of the console block ('$ ')");
        }
        continuing_ = false;
        expected_.push_back({std::string(line), number});
    }

    void start_expected(std::size_t offset, unsigned line) {
        expected_offset_ = offset;
        expected_line_ = line;
        expected_.clear();
    }

    // The command of the block ends where the line at `offset` starts.
    void end_command(std::size_t offset) {
        // Nothing is open at the first command of a block, or at the end of a block without
        // commands.
        if (!in_block_) return;
        in_block_ = false;
        transcript_command& command = result_.commands.back();
        command.offset = expected_offset_;
        // The range holds the raw bytes, with a final [N] line, indents and line endings. For
        // "```console\n$ x\na\n[2]\n```\n" the offset is 15 and the length 6, while `expected` is
        // "a\n" and the status comes from "[2]".
        command.length = offset - expected_offset_;
        command.expected_line = expected_line_;
        // Only the last line can be a status; an earlier "[1]" is output.
        if (!expected_.empty() && status_form(expected_.back().text)) {
            const expected_line& last = expected_.back();
            try {
                command.status = parse_exit_code(last.text.substr(1, last.text.size() - 2));
                check_possible_exit_code(command.status);
            } catch (const exit_code_error& e) {
                throw error(last.number, "[N] needs an exit status: " + std::string(e.what()) +
                                             " (write the line as '" + last.text +
                                             " (literal)' when it is output)");
            }
            // Must follow the error message above, as `last` refers to this element.
            expected_.pop_back();
        }
        // Each line ends in "\n" here, whatever ending the file has.
        for (const expected_line& l : expected_) command.expected += l.text + "\n";
        expected_.clear();
    }

    struct expected_line {
        std::string text;
        unsigned number;
    };

    transcript_definition& result_;
    state state_ = state::prose;
    // The fence that opened the current block; its info is a view into the parsed text.
    fence fence_;
    // Line of the last fence or golden: comment opened, named when it is never closed.
    unsigned opened_ = 0;
    bool in_block_ = false;    // a command of this block has begun
    bool continuing_ = false;  // the last line was the command's or a continuation
    std::size_t expected_offset_ = 0;
    unsigned expected_line_ = 0;
    std::vector<expected_line> expected_;
};

}  // namespace

transcript_definition parse_transcript(std::string name, std::string path, std::string golden_file,
                                       std::string text) {
    transcript_definition result;
    result.settings.name = std::move(name);
    result.settings.path = std::move(path);
    result.golden_file = std::move(golden_file);
    transcript_parser parser(result);
    if (!valid_case_name(result.settings.name)) {
        throw parser.error(1, "the transcript name '" + runner::utf8_lossy(result.settings.name) +
                                  "' is not made of lower-case letters, digits and '_' only");
    }
    if (text.size() > max_case_file_bytes) {
        throw parser.error(
            1, "larger than the " + std::to_string(max_case_file_bytes) + " bytes allowed");
    }
    // The result keeps the very text that was parsed, so the offsets of its commands fit it.
    auto whole = std::make_shared<const std::string>(std::move(text));
    parser.parse(*whole);
    result.text = std::move(whole);
    return result;
}

transcript_definition read_transcript(const std::filesystem::path& file, std::string name,
                                      std::string path, std::string golden_file) {
    std::error_code kind_error;
    // Follows links, so a link to a regular file is accepted. A folder named x.md is refused, as
    // is a file whose kind cannot be found out, since the call then gives false.
    if (!std::filesystem::is_regular_file(file, kind_error)) {
        throw case_file_error(path + ":1: not a regular file");
    }
    std::string text;
    try {
        text = read_input_file(file, max_case_file_bytes);
    } catch (const read_error& error) {
        throw case_file_error(path + ":1: cannot be read: " + error.text);
    }
    return parse_transcript(std::move(name), std::move(path), std::move(golden_file),
                            std::move(text));
}

std::vector<transcript_definition> load_transcripts(const std::filesystem::path& dir,
                                                    std::string_view shown_dir,
                                                    const std::vector<case_definition>& cases) {
    namespace fs = std::filesystem;
    std::error_code status_error;
    // Does not follow a link. A missing folder ends up in the return below too, as a suite without
    // transcripts.
    const fs::file_status status = fs::symlink_status(dir, status_error);
    // load_cases has refused a folder that is a link or cannot be read.
    if (status.type() != fs::file_type::directory) return {};
    std::vector<fs::path> files;
    std::error_code walk;
    for (fs::directory_iterator it(dir, walk), end; !walk && it != end; it.increment(walk)) {
        if (it->path().extension() == ".md") files.push_back(it->path());
    }
    // An error also ends the loop, so without this test a partial list would pass for the whole
    // folder.
    if (walk) throw case_file_error(std::string(shown_dir) + ": cannot be read: " + walk.message());
    // Directory order is unspecified; sorting gives the same order on each run.
    std::sort(files.begin(), files.end());
    std::vector<transcript_definition> transcripts;
    for (const fs::path& file : files) {
        const std::string name = path_text(file.stem());
        const std::string file_name = path_text(file.filename());
        const std::string shown = std::string(shown_dir) + "/" + runner::utf8_lossy(file_name);
        // Checked before the file is read, so a clash of names is reported even when the
        // transcript has errors of its own.
        for (const case_definition& c : cases) {
            if (c.name == name) {
                throw case_file_error(shown + ":1: " + name + ".case names the scenario golden_" +
                                      name + " too: one NAME is a case file or a transcript");
            }
        }
        transcripts.push_back(read_transcript(file, name, shown, "cases/" + file_name));
        transcripts.back().prepared_home = true;
    }
    return transcripts;
}

}  // namespace golden
