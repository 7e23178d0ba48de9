/*
 * Turns the text of .case files into case_definition values, one directive a line, and tells
 * whether a case is to be ignored on this machine. load_cases lists and reads a folder, parse_case
 * cuts each text into lines, and a case_parser finds each line's handler in one table;
 * parse_case_setting uses the same table, but only the handlers marked as settings. The parser
 * writes straight into the definition it was given and remembers what the order rules need, so
 * lines must come in file order, with finish() after the last. The first mistake in a file's
 * content ends the parsing with its position.
 */
#include "golden/case_file.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "common/lines.hpp"
#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "golden/replacements.hpp"
#include "golden/time_limit.hpp"
#include "launch/process.hpp"
#include "runner/text.hpp"

namespace golden {

namespace {

// A carriage return is no blank here; parse_case takes it off the end of a line before the
// directives are read.
bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view skip_blanks(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    return text;
}

// The rest of a directive line after `keyword`, when the line is that
// directive: the keyword alone or followed by a blank.
bool directive(std::string_view line, std::string_view keyword, std::string_view& rest) {
    // Only one blank after the keyword is dropped, as further ones can belong to the value:
    // "status 3" leaves "3", "statuses" is no match, and "stderr-contains  x" with two blanks
    // leaves " x". `rest` is written only on a match.
    if (!line.starts_with(keyword)) return false;
    const std::string_view after = line.substr(keyword.size());
    if (!after.empty() && !blank(after.front())) return false;
    rest = after.empty() ? after : after.substr(1);
    return true;
}

// At most max_quoted_bytes of `text` (cut where a UTF-8 sequence starts), as
// lossy UTF-8, with "..." when something was cut.
std::string quoted_part(std::string_view text) {
    if (text.size() <= max_quoted_bytes) return runner::utf8_lossy(text);
    // The text is longer than the limit here, so text[cut] is in range. The loop steps back over
    // continuation bytes (10xxxxxx): when a two-byte character starts at max_quoted_bytes - 1, the
    // cut moves back by one and leaves it out whole.
    std::size_t cut = max_quoted_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return runner::utf8_lossy(text.substr(0, cut)) + "...";
}

// The path given to `keyword`, relative to the sandbox home, written as the
// suite reads it: the names between '/', without empty and "." ones (so that
// "./a//b" and "a/b" name one file, and one golden file). Throws the reason
// for a path that is absolute, holds a '\' (a separator on one system, a
// name's byte on others), climbs with "..", or names the home itself.
std::string home_path(std::string_view keyword, std::string_view path) {
    const std::string word(keyword);
    if (path.empty()) throw std::invalid_argument(word + " needs a path");
    // A ':' as the second byte counts as a drive prefix on every system, so "C:x" is refused on
    // Linux too.
    if (path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':')) {
        throw std::invalid_argument(word + " takes a path relative to the sandbox home");
    }
    if (path.find('\\') != std::string_view::npos) {
        throw std::invalid_argument(word + " takes no '\\' in its path: '/' separates names");
    }
    std::string normal;
    std::size_t start = 0;
    // The bound is inclusive so that the last name is taken with the same code: `start` ends at
    // size + 1. "./a//b" gives the names ".", "a", "" and "b", of which "a/b" remains; "a/" gives
    // "a" and an empty name that is skipped.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, slash - start);
        start = slash + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") throw std::invalid_argument(word + " takes no '..' in its path");
        if (!normal.empty()) normal += '/';
        normal.append(name);
    }
    // Reached by paths such as "." or "./", whose names were all skipped.
    if (normal.empty()) throw std::invalid_argument(word + " needs a path below the sandbox home");
    return normal;
}

// A digit may come first here, as in "2ND", which variable_name refuses.
bool upper_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool variable_name(std::string_view name) {
    return !name.empty() && !(name.front() >= '0' && name.front() <= '9') &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_';
           });
}

}  // namespace

// The length limit is part of the rule, so a name that is too long is invalid even when all its
// characters are allowed.
bool valid_case_name(std::string_view name) {
    return !name.empty() && name.size() <= max_case_name_bytes &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
           });
}

// Splits at blanks, with quotes but no escapes: a backslash is an ordinary character, and one kind
// of quote can hold the other. Quoted and plain pieces that touch form one word, so a'b c'd is "ab
// cd", and '' alone is an empty word. `unquoted`, when given, gets one entry a word, in step with
// the result: false as soon as some part of the word was quoted. An unclosed quote throws
// std::invalid_argument.
std::vector<std::string> split_words(std::string_view text, std::vector<bool>* unquoted) {
    std::vector<std::string> words;
    if (unquoted != nullptr) unquoted->clear();
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && blank(text[at])) ++at;
        if (at == text.size()) return words;
        std::string word;
        bool quoted = false;
        while (at < text.size() && !blank(text[at])) {
            const char c = text[at];
            if (c == '\'' || c == '"') {
                quoted = true;
                const std::size_t close = text.find(c, at + 1);
                if (close == std::string_view::npos) {
                    throw std::invalid_argument(std::string("the quote ") + c + " is not closed");
                }
                word.append(text.substr(at + 1, close - at - 1));
                at = close + 1;
            } else {
                word += c;
                ++at;
            }
        }
        words.push_back(std::move(word));
        if (unquoted != nullptr) unquoted->push_back(!quoted);
    }
}

// Judges a word by its whole or its start, not by what stands inside it: "2>&1" and "<in" are
// operators, while "a|b", "a>b" and a plain "2" are not.
bool shell_operator(std::string_view word) {
    for (const std::string_view control : {"|", "||", "|&", "&", "&&", ";", ";;"}) {
        if (word == control) return true;
    }
    // A redirection: "&>" or "&>>" before a target, or a file descriptor's
    // digits (none or some) before '<' or '>'.
    if (word.starts_with("&>")) return true;
    std::size_t at = 0;
    while (at < word.size() && word[at] >= '0' && word[at] <= '9') ++at;
    return at < word.size() && (word[at] == '<' || word[at] == '>');
}

// The first three are the names only-on accepts. The last one equals none of them, so a case with
// an only-on line is ignored on any other system.
std::string_view this_platform() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#elif defined(__linux__)
    return "linux";
#else
    return "another system";
#endif
}

// The first reason found is the one given: the case's own skip, then the platform, then the first
// missing program in the order of the requires lines. No value means the case can run.
std::optional<std::string> ignore_reason(const case_definition& definition) {
    if (definition.skip) return *definition.skip;
    if (!definition.only_on.empty() && definition.only_on != this_platform()) {
        return "only on " + definition.only_on + " (this is " + std::string(this_platform()) + ")";
    }
    for (const std::string& program : definition.required_programs) {
        try {
            // Called for its exception only; the path it finds is not used.
            launch::program_path(program);
        } catch (const launch::start_error&) {
            return "requires " + program + ", which is not on PATH";
        }
    }
    return std::nullopt;
}

namespace {

// Reads the directives of one case file into its definition, a line at a time.
class case_parser {
  public:
    // Keeps a reference, so the definition must outlive the parser, and its path must be set
    // before the first error, which starts with it.
    explicit case_parser(case_definition& result) : result_(result) {}

    // Returns the exception instead of throwing it, so that callers write `throw error(...)` and
    // the end of the path is plain to see.
    case_file_error error(unsigned line, const std::string& reason) const {
        return case_file_error(result_.path + ":" + std::to_string(line) + ": " + reason);
    }

    // One line that is neither blank nor a comment, as its `number`th.
    void line(std::string_view text, unsigned number) {
        number_ = number;
        // Read and cleared before any handler runs, so each directive ends the chance for a
        // "status" line and only run() opens it again. Blank and comment lines do not reach this
        // method, so they may stand between a run and its status.
        const bool after_run = std::exchange(status_allowed_, false);
        for (const handler& h : handlers) {
            std::string_view rest;
            // A bare keyword takes whatever follows it, so "<text" and "< text" both reach
            // input(). The other keywords need a blank or the end of the line after them.
            if (h.bare && text.starts_with(h.keyword)) {
                rest = text.substr(h.keyword.size());
            } else if (h.bare || !directive(text, h.keyword, rest)) {
                continue;
            }
            (this->*h.parse)(rest, after_run);
            return;
        }
        const std::string_view word =
            text.substr(0, std::min(text.find_first_of(" \t"), text.size()));
        // The list closes with "#", the comment mark, which parse_case handles itself and the
        // table does not hold.
        std::string known;
        for (const handler& h : handlers) known += std::string(h.shown) + ", ";
        throw error(number,
                    "unknown directive '" + quoted_part(word) + "' (known: " + known + "#)");
    }

    // One line of a scenario's settings: a directive whose handler is a
    // setting, as its `number`th line.
    void setting(std::string_view text, unsigned number) {
        number_ = number;
        std::string known;
        for (const handler& h : handlers) {
            // Passed over before the keyword is compared, so a "$", "<" or "status" line ends in
            // the "is no setting" error like an unknown word.
            if (!h.setting) continue;
            // Grows while the handlers are tried, so the list is complete exactly when none has
            // matched and the error needs it.
            known += (known.empty() ? "" : ", ") + std::string(h.shown);
            std::string_view rest;
            if (!directive(text, h.keyword, rest)) continue;
            (this->*h.parse)(rest, false);
            return;
        }
        const std::string_view word =
            text.substr(0, std::min(text.find_first_of(" \t"), text.size()));
        throw error(number, "'" + quoted_part(word) + "' is no setting (settings: " + known + ")");
    }

    // After the last line.
    void finish() const {
        if (result_.runs.empty()) throw error(1, "the case has no '$ rook' line");
        // run() sets this back to 0 when it takes the input, so a line number left here belongs to
        // input that no run follows. The error names the first such line.
        if (first_input_line_ != 0) {
            throw error(first_input_line_, "standard input lines after the last '$ rook' line");
        }
    }

  private:
    using parse_function = void (case_parser::*)(std::string_view rest, bool after_run);
    // A directive: the keyword that starts its line (`bare`: with no blank
    // needed after it), how the list of known directives shows it, what reads
    // the rest of its line, and whether it is a setting: one that means the
    // same without a run line before it, which a transcript's settings take.
    struct handler {
        std::string_view keyword;
        std::string_view shown;
        bool bare;
        parse_function parse;
        bool setting = false;
    };
    // The size stands here and at the definition and must equal the number of rows. With too few
    // rows the rest would be empty entries, which the loops still visit and list.
    static const handler handlers[15];

    void run(std::string_view rest, bool) {
        std::string_view args;
        // Several blanks may stand between "$" and "rook", but "rook" must be a whole word: "$
        // rookery" is refused.
        if (!directive(skip_blanks(rest), "rook", args)) {
            throw error(number_, "a run line is '$ rook' and the tool's arguments");
        }
        if (first_check_line_ != 0) {
            throw error(first_check_line_, "a check must come after the last '$ rook' line");
        }
        case_run run;
        run.line = number_;
        std::vector<bool> unquoted;
        try {
            run.args = split_words(args, &unquoted);
        } catch (const std::invalid_argument& e) {
            throw error(number_, e.what());
        }
        for (std::size_t i = 0; i < run.args.size(); ++i) {
            // One quoted part is enough to make a word literal, so a '|' in quotes goes to the
            // tool as an argument.
            if (unquoted[i] && shell_operator(run.args[i])) {
                throw error(number_, "'" + quoted_part(run.args[i]) +
                                         "' is a shell operator: a case runs the tool with literal "
                                         "words; for a shell command line, write a transcript");
            }
        }
        // Hands over the "<" lines gathered since the previous run and leaves the buffer empty, so
        // that no run gets another one's input.
        run.input = std::exchange(input_, {});
        first_input_line_ = 0;
        result_.runs.push_back(std::move(run));
        status_allowed_ = true;
    }

    void input(std::string_view rest, bool) {
        // Takes off one space, not a tab, so indented input can be written: "<" with two spaces
        // and "a" gives " a". A lone "<" gives an empty line. The feed is added each time, so
        // input written this way always ends with one.
        if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (first_input_line_ == 0) first_input_line_ = number_;
        input_.append(rest);
        input_ += '\n';
    }

    void status(std::string_view rest, bool after_run) {
        // This also guards runs.back() below: after_run is true only when run() has just added an
        // entry.
        if (!after_run) throw error(number_, "status must come right after a '$ rook' line");
        try {
            result_.runs.back().status = parse_exit_code(rest);
            // Both calls report by exit_code_error, so text that is no number and a number that is
            // no possible status end in the same kind of message.
            check_possible_exit_code(*result_.runs.back().status);
        } catch (const exit_code_error& e) {
            throw error(number_, "status needs an exit status: " + std::string(e.what()));
        }
        result_.runs.back().status_line = number_;
    }

    void env(std::string_view rest, bool) {
        // The first '=' separates, so "A=b=c" sets A to "b=c" and "A=" sets it to empty text.
        // Without one, `variable` is the whole rest and the npos test refuses the line before
        // `equals + 1` is used.
        const std::size_t equals = rest.find('=');
        const std::string_view variable = rest.substr(0, equals);
        if (equals == std::string_view::npos || !variable_name(variable)) {
            throw error(number_, "env takes NAME=VALUE, NAME made of letters, digits and '_'");
        }
        if (variable == "HOME" || variable == "ROOK" || variable == "LIVE") {
            throw error(number_, "env cannot set " + std::string(variable) +
                                     ": the suite sets it for every run");
        }
        result_.env.push_back(
            {number_, std::string(variable), std::string(rest.substr(equals + 1))});
    }

    void redact(std::string_view rest, bool) {
        // The name ends at the first blank and all blanks after it are dropped, so a pattern
        // cannot start with a plain blank. When there is no blank, the index is the size of
        // `rest`, the pattern comes out empty and the line is refused.
        const std::size_t blank_at = std::min(rest.find_first_of(" \t"), rest.size());
        const std::string_view placeholder = rest.substr(0, blank_at);
        const std::string_view text = skip_blanks(rest.substr(blank_at));
        if (!upper_name(placeholder) || text.empty()) {
            throw error(number_, "redact takes a NAME (capitals, digits and '_') and a pattern");
        }
        for (const std::string_view reserved : builtin_placeholders) {
            if (placeholder == reserved) {
                throw error(number_, "redact cannot name " + std::string(reserved) + ": [" +
                                         std::string(reserved) + "] is a built-in placeholder");
            }
        }
        compiled_pattern compiled = pattern::compile(text);
        // A pattern that does not compile comes back as a value, not as an exception. Its offset
        // counts from 0, the message from 1.
        if (const auto* bad = std::get_if<pattern_error>(&compiled)) {
            throw error(number_, "the pattern of redact " + std::string(placeholder) +
                                     " does not compile: " + bad->reason + " (at byte " +
                                     std::to_string(bad->offset + 1) + ")");
        }
        pattern& p = std::get<pattern>(compiled);
        if (p.matches("")) {
            throw error(number_, "the pattern of redact " + std::string(placeholder) +
                                     " matches empty text");
        }
        result_.redactions.push_back({number_, std::string(placeholder), std::move(p)});
    }

    void check_stderr(std::string_view rest, bool) {
        if (!skip_blanks(rest).empty()) throw error(number_, "check-stderr takes nothing after it");
        result_.check_stderr = true;
    }

    void stderr_contains(std::string_view rest, bool) {
        // The text is taken as written after one blank: further blanks and quotes belong to it.
        if (rest.empty()) throw error(number_, "stderr-contains needs the text to find");
        add_check(case_check::kind::stderr_contains, std::string(rest));
    }

    void stdout_contains(std::string_view rest, bool) {
        if (rest.empty()) throw error(number_, "stdout-contains needs the text to find");
        add_check(case_check::kind::stdout_contains, std::string(rest));
        // The counterpart for standard error sets no such flag.
        result_.stdout_optional = true;
    }

    // A setting of the whole case that stands once: `seen` is its first line.
    void once(std::string_view keyword, unsigned& seen) {
        // 0 stands for "not seen yet", which works because parse_case counts lines from 1.
        if (seen != 0) {
            throw error(number_, std::string(keyword) + " stands once in a case (first on line " +
                                     std::to_string(seen) + ")");
        }
        seen = number_;
    }

    void skip(std::string_view rest, bool) {
        const std::string_view reason = skip_blanks(rest);
        if (reason.empty()) throw error(number_, "skip needs a reason: skip REASON");
        once("skip", skip_line_);
        result_.skip = std::string(reason);
    }

    void requires_program(std::string_view rest, bool) {
        const std::string_view program = skip_blanks(rest);
        if (program.empty() || program.find_first_of(" \t") != std::string_view::npos) {
            throw error(number_, "requires takes one program, looked up on PATH: requires PROGRAM");
        }
        // Several requires lines add up, and ignore_reason wants every one of the programs found.
        result_.required_programs.emplace_back(program);
    }

    void only_on(std::string_view rest, bool) {
        const std::string_view platform = skip_blanks(rest);
        // These must be the names this_platform() returns; a system added in one place is needed
        // in the other as well.
        if (platform != "linux" && platform != "windows" && platform != "macos") {
            throw error(number_, "only-on takes linux, windows or macos, got '" +
                                     quoted_part(platform) + "'");
        }
        once("only-on", only_on_line_);
        result_.only_on = std::string(platform);
    }

    void timeout(std::string_view rest, bool) {
        once("timeout", timeout_line_);
        try {
            result_.timeout = parse_seconds(skip_blanks(rest), "timeout");
        } catch (const time_limit_error& e) {
            throw error(number_, e.what());
        }
    }

    // Makes one handler for each file check out of the same code, since the table holds member
    // functions of a single signature and has no field for the kind of check.
    template <case_check::kind Kind, const std::string_view& Keyword>
    void path_check(std::string_view rest, bool) {
        std::string path;
        try {
            path = home_path(Keyword, rest);
        } catch (const std::invalid_argument& e) {
            throw error(number_, e.what());
        }
        add_check(Kind, std::move(path));
    }

    void add_check(case_check::kind kind, std::string text) {
        result_.checks.push_back({kind, number_, std::move(text)});
        // The first line is enough: run() refuses any run after it and names it in the error.
        if (first_check_line_ == 0) first_check_line_ = number_;
    }

    case_definition& result_;
    unsigned number_ = 0;
    // The "<" lines since the last run, each with its line feed.
    std::string input_;
    unsigned first_input_line_ = 0;  // of the "<" lines waiting for a run
    unsigned first_check_line_ = 0;
    unsigned skip_line_ = 0;
    unsigned only_on_line_ = 0;
    unsigned timeout_line_ = 0;
    // The line after which a "status" line may stand: that of the last run,
    // until another directive comes.
    bool status_allowed_ = false;
};

// Named constants rather than literals in the table, because path_check takes its keyword as a
// reference template argument, which must name an object with static storage.
constexpr std::string_view file_exists_keyword = "file-exists";
constexpr std::string_view file_equals_keyword = "file-equals";
constexpr std::string_view file_absent_keyword = "file-absent";

// In the order the list of known directives shows them.
const case_parser::handler case_parser::handlers[15] = {
    {"$", "$ rook", false, &case_parser::run},
    {"<", "<", true, &case_parser::input},
    {"status", "status", false, &case_parser::status},
    {"env", "env", false, &case_parser::env, true},
    {"redact", "redact", false, &case_parser::redact, true},
    {"check-stderr", "check-stderr", false, &case_parser::check_stderr},
    {"stderr-contains", "stderr-contains", false, &case_parser::stderr_contains},
    {"stdout-contains", "stdout-contains", false, &case_parser::stdout_contains},
    {file_exists_keyword, file_exists_keyword, false,
     &case_parser::path_check<case_check::kind::file_exists, file_exists_keyword>, true},
    {file_equals_keyword, file_equals_keyword, false,
     &case_parser::path_check<case_check::kind::file_equals, file_equals_keyword>, true},
    {file_absent_keyword, file_absent_keyword, false,
     &case_parser::path_check<case_check::kind::file_absent, file_absent_keyword>, true},
    {"skip", "skip", false, &case_parser::skip, true},
    {"requires", "requires", false, &case_parser::requires_program, true},
    {"only-on", "only-on", false, &case_parser::only_on, true},
    {"timeout", "timeout", false, &case_parser::timeout, true},
};

}  // namespace

// Changes nothing but the status lines whose number, counted from 1, is in the map; a number that
// falls on another line, or past the end, has no effect. For "  status 1" with a CRLF ending and
// the value 3, the two blanks are copied, "status 3" is written, and the copy goes on at the
// carriage return. Text after the old status, such as a trailing blank, is not kept.
std::string with_statuses(std::string_view text, const std::map<unsigned, std::int32_t>& statuses) {
    std::string result;
    unsigned number = 0;
    for (const std::string_view text_line : common::lines(text)) {
        ++number;
        const auto status = statuses.find(number);
        std::string_view rest;
        const std::string_view body = common::without_feed(text_line);
        const std::string_view start = skip_blanks(body);
        if (status == statuses.end() || !directive(start, "status", rest)) {
            result.append(text_line);
            continue;
        }
        result.append(body.substr(0, body.size() - start.size()));
        result += "status " + std::to_string(status->second);
        result.append(text_line.substr(body.size() - (body.ends_with('\r') ? 1 : 0)));
    }
    return result;
}

case_definition parse_case(std::string name, std::string path, std::string_view text) {
    case_definition result;
    result.name = std::move(name);
    result.path = std::move(path);
    case_parser parser(result);
    const auto error = [&](unsigned line, const std::string& reason) {
        return parser.error(line, reason);
    };
    // Tested ahead of valid_case_name, which refuses long names too, so that the message can tell
    // the length from wrong characters.
    if (result.name.size() > max_case_name_bytes) {
        throw error(1, "the case name '" + quoted_part(result.name) + "' is longer than the " +
                           std::to_string(max_case_name_bytes) +
                           " bytes that leave room for its golden files' names");
    }
    if (!valid_case_name(result.name)) {
        throw error(1, "the case name '" + quoted_part(result.name) +
                           "' is not made of lower-case letters, digits and '_' only");
    }
    if (text.size() > max_case_file_bytes) {
        throw error(1, "larger than the " + std::to_string(max_case_file_bytes) + " bytes allowed");
    }
    unsigned number = 0;
    for (const std::string_view text_line : common::lines(text)) {
        std::string_view line = common::without_feed(text_line);
        ++number;
        // Taken off before the checks below, so the carriage return of a CRLF file neither counts
        // towards the line limit nor ends up in a value.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() > max_case_line_bytes) {
            throw error(number, "the line is longer than the " +
                                    std::to_string(max_case_line_bytes) + " bytes allowed");
        }
        // Searched before the leading blanks go, so the column is the byte's place in the file,
        // and before comments are skipped, so a NUL byte in a comment is refused too.
        if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
            throw error(number, "a NUL byte in column " + std::to_string(nul + 1) +
                                    " (a case file is text)");
        }
        line = skip_blanks(line);
        // A '#' starts a comment only as the first character after blanks; later in a line it
        // belongs to the directive.
        if (line.empty() || line.front() == '#') continue;
        parser.line(line, number);
    }
    parser.finish();
    return result;
}

// The parser lives for this one call; what remains is what the handler put into the definition,
// added to what was there.
void parse_case_setting(case_definition& definition, std::string_view text, unsigned line) {
    case_parser(definition).setting(skip_blanks(text), line);
}

std::vector<case_definition> load_cases(const std::filesystem::path& dir,
                                        std::string_view shown_dir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code status_error;
    // symlink_status looks at the link itself; status would follow it, and the test for a link
    // below could not succeed.
    const fs::file_status status = fs::symlink_status(dir, status_error);
    // Comes before status_error is looked at, because a missing folder can set that code as well
    // and is no error here.
    if (status.type() == fs::file_type::not_found) return {};
    if (status.type() == fs::file_type::symlink) {
        // Read through, it would have the suite record golden files, and
        // remove obsolete ones, outside the golden folder.
        throw case_file_error(std::string(shown_dir) +
                              ": is a symbolic link, not a folder (the suite reads, records and "
                              "removes golden files only inside its golden folder)");
    }
    std::error_code walk;
    // Walks this folder only, not the ones below it. A failure lands in `walk` and ends the loop,
    // and the check after it throws, so that a folder read halfway does not pass for a complete
    // one.
    for (fs::directory_iterator it(dir, walk), end; !walk && it != end; it.increment(walk)) {
        // A file named just ".case" has no extension for std::filesystem and is left out.
        if (it->path().extension() == ".case") files.push_back(it->path());
    }
    if (walk || status_error) {
        throw case_file_error(std::string(shown_dir) +
                              ": cannot be read: " + (walk ? walk : status_error).message());
    }
    // A directory walk has no set order; sorting makes the order of the cases, and which bad file
    // is reported first, the same on each run.
    std::sort(files.begin(), files.end());

    std::vector<case_definition> cases;
    for (const fs::path& file : files) {
        const std::string name = path_text(file.stem());
        const std::string shown =
            std::string(shown_dir) + "/" + runner::utf8_lossy(path_text(file.filename()));
        std::error_code kind_error;
        // Follows links, so a link to a regular file is read. If the kind cannot be found out, the
        // answer is false and the same error results.
        if (!fs::is_regular_file(file, kind_error)) {
            throw case_file_error(shown + ":1: not a regular file");
        }
        std::string text;
        try {
            text = read_input_file(file, max_case_file_bytes);
        } catch (const read_error& error) {
            throw case_file_error(shown + ":1: cannot be read: " + error.text);
        }
        // An error in one file leaves the function, so the caller gets either all the cases or
        // none.
        cases.push_back(parse_case(name, shown, text));
    }
    return cases;
}

}  // namespace golden
