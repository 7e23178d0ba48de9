// A transcript command that bash would turn into nothing but an exec of the
// tool, so that the tool can be started without a shell between: the same
// arguments, the same (empty) standard input, the same environment, and the
// same end, a signal included, as bash would give it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "golden/tool_process.hpp"

namespace golden {

struct direct_command {
    std::vector<std::string> args;  // the words after `rook`
    bool operator==(const direct_command&) const = default;
};

// True for a command that is the word rook and words that bash leaves as they
// stand (letters, digits and /._+-:@%,= between blanks), which bash runs by
// replacing itself with the tool.
bool plain_tool_words(std::string_view text);

// The tool start that `text` stands for when it is plain_tool_words; none for
// anything else, which bash runs as it stands. (A command that bash would run
// as its child, a pipeline into the tool say, is left to bash: bash reports a
// child that a signal ends as a status of its own and a line of its own.)
std::optional<direct_command> direct_tool_command(std::string_view text);

// True for a pipeline of two or more commands made of words that bash leaves
// as they stand (those of plain_tool_words, and single-quoted text without a
// line feed), each command starting with a word that is no reserved word of
// bash's: a command line that bash runs wholly in subshells of its own, one a
// command, so that running it changes nothing in the shell that runs it.
bool literal_pipeline(std::string_view text);

// What the suite inherited: the value of a name, none when it is not set.
using inherited_lookup = std::function<std::optional<std::string>(const std::string& name)>;

// A name set to a value, or taken out of the environment (none).
using shell_changes = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The changes that make the environment the one bash gives the tool it
// replaces itself with in `directory` (a canonical path): PWD, SHLVL, and `_`
// taken out; none when the environment (`inherited`, with `changes` on top)
// makes bash read more than the command or set PWD otherwise: a start-up file
// (BASH_ENV), shell options (BASHOPTS, SHELLOPTS), an exported function for a
// word it runs (`exec`), a PWD set by `changes`, or a shell level bash would
// warn about.
std::optional<shell_changes> shell_environment(const std::string& directory,
                                               const environment_changes& changes,
                                               const inherited_lookup& inherited);

}  // namespace golden
