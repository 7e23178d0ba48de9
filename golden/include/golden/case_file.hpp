// Cases as data: a scenario written as a small text file of directives instead
// of C++, read when the suite starts.
//
//   # a comment line; blank lines are ignored
//   < a line of standard input for the next run (several accumulate)
//   $ rook setup 'an id'      a tool run; blanks split words, quotes group them
//   stderr-contains READY:    the last run's standard error must contain the text
//   stdout-contains READY:    the same of its standard output (NAME.stdout is
//                             then compared only where it exists)
//   file-exists .claude/x     after the last run, the path exists in the home
//                             (a path of the home: '/' between names, none of
//                             them "..", read without empty and "." names)
//   status 3                  right after a run: the status that run must end with
//   env NAME=VALUE            set for every run of the case
//   redact NAME PATTERN       [NAME] replaces each match of PATTERN in the outputs
//   check-stderr              the update mode creates NAME.stderr
//   file-equals PATH          after the last run, PATH equals cases/NAME.files/PATH
//   file-absent PATH          after the last run, PATH does not exist
//   skip REASON               the case is registered as ignored, with REASON
//   requires PROGRAM          ignored, with a reason, when PROGRAM is not on PATH
//   only-on linux             ignored on other platforms (linux, windows, macos)
//   timeout SECONDS           each run's time limit, in place of GOLDEN_ROOK_TIMEOUT
//
// A run line's words are the tool's arguments as they stand: an unquoted shell
// operator among them ("|", ">", "2>&1", "&&", ";", ...) is an error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "golden/pattern.hpp"

namespace golden {

// A case file that cannot be read or does not parse. what() is
// "PATH:LINE: reason", PATH as the case's position names it.
class case_file_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One "$ rook ..." line.
struct case_run {
    unsigned line = 0;
    std::vector<std::string> args;
    // The "<" lines before it, each with a line feed; empty without any.
    std::string input;
    // The status of a "status N" line after it, and that line.
    std::optional<std::int32_t> status;
    unsigned status_line = 0;
};

struct case_check {
    enum class kind { stderr_contains, stdout_contains, file_exists, file_equals, file_absent };
    kind what = kind::stderr_contains;
    unsigned line = 0;
    // The text to find, or the path relative to the sandbox home, with '/'
    // between names and no empty, "." or ".." name.
    std::string text;
};

// An "env NAME=VALUE" line.
struct case_env {
    unsigned line = 0;
    std::string name;
    std::string value;
};

// A "redact NAME PATTERN" line.
struct case_redaction {
    unsigned line = 0;
    std::string name;
    pattern compiled;
};

struct case_definition {
    std::string name;  // NAME of NAME.case
    std::string path;  // the file relative to the project root
    std::vector<case_run> runs;
    // Checks of the last run, in file order.
    std::vector<case_check> checks;
    std::vector<case_env> env;
    std::vector<case_redaction> redactions;
    // "check-stderr": the update mode creates NAME.stderr.
    bool check_stderr = false;
    // "stdout-contains" stands among the checks: NAME.stdout is compared only
    // where it exists, and the update mode does not create it.
    bool stdout_optional = false;
    // The settings of the whole case. "skip REASON":
    std::optional<std::string> skip;
    // "requires PROGRAM", each a program looked up on PATH:
    std::vector<std::string> required_programs;
    // "only-on PLATFORM": "linux", "windows" or "macos"; empty: every platform.
    std::string only_on;
    // "timeout SECONDS": each run's time limit.
    std::optional<std::chrono::nanoseconds> timeout;
};

// The platform as "only-on" names it: "linux", "windows", "macos" (or
// "another system").
std::string_view this_platform();

// Why the case is registered as ignored, if it is: its skip reason; the
// platform it runs only on ("only on windows (this is linux)"); a required
// program that is not on PATH ("requires git, which is not on PATH").
std::optional<std::string> ignore_reason(const case_definition& definition);

// The longest NAME: its golden file NAME.exitcode must fit in the 255 bytes
// that a file name may have.
inline constexpr std::size_t max_case_name_bytes = 255 - std::string_view(".exitcode").size();
// The largest case file, and the longest line in it (without its line feed).
inline constexpr std::size_t max_case_file_bytes = std::size_t{1} << 20;
inline constexpr std::size_t max_case_line_bytes = 4096;
// The most of a line or a name that an error message quotes.
inline constexpr std::size_t max_quoted_bytes = 64;

// NAME: one to max_case_name_bytes lower-case letters, digits and '_'.
bool valid_case_name(std::string_view name);

// The words of a run line: blanks (space, tab) separate them; single or double
// quotes group a word, with no escape or expansion of any kind inside or
// outside them. Throws std::invalid_argument for a quote that is not closed.
// With `unquoted`, it gets for each word whether no quote stood in it.
std::vector<std::string> split_words(std::string_view text, std::vector<bool>* unquoted = nullptr);

// True for a word that a shell reads as an operator when it stands unquoted:
// a control operator ("|", "||", "|&", "&", "&&", ";", ";;") or a redirection
// (">", ">>", "<", "<<", "2>&1", ">&2", "&>", "2>file", ">file", ...).
bool shell_operator(std::string_view word);

// The text of a case file with the "status" directives of the lines that
// `statuses` names (line number -> status) saying those statuses, and every
// other byte as it was: a line's blanks before the directive and its line end
// stay. Lines that are not "status" lines are left alone.
std::string with_statuses(std::string_view text, const std::map<unsigned, std::int32_t>& statuses);

// Parses the text of a case file named `name`, shown as `path` in errors: at
// most max_case_file_bytes, lines of at most max_case_line_bytes, no NUL byte.
// Throws case_file_error.
case_definition parse_case(std::string name, std::string path, std::string_view text);

// Reads one line of a scenario's settings into `definition`, as parse_case
// reads it in a case file: a directive of the case files that is a setting,
// one that means the same without a run line (env, redact, file-exists,
// file-equals, file-absent, and every directive the table marks as one).
// Throws case_file_error ("PATH:LINE: reason", PATH the definition's) for
// anything else or a setting that does not parse.
void parse_case_setting(case_definition& definition, std::string_view text, unsigned line);

// Every NAME.case in `dir`, in name order; none when `dir` does not exist.
// `shown_dir` is the directory as errors and positions name it. Throws
// case_file_error for a file that is not a valid case (a file larger than
// max_case_file_bytes is refused without being read whole), and for a `dir`
// that is a symbolic link.
std::vector<case_definition> load_cases(const std::filesystem::path& dir,
                                        std::string_view shown_dir);

}  // namespace golden
