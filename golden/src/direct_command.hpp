// A transcript command that bash would turn into one start of the tool and
// nothing else, so that the tool can be started without a shell between: the
// same arguments, the same standard input and the same environment as bash
// would give it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "golden/tool_process.hpp"

namespace golden {

struct direct_command {
    std::vector<std::string> args;  // the words after `rook`, quotes removed
    std::string input;              // what a leading `echo WORDS |` writes, with its line feed
    // True for plain_tool_words, which bash runs by replacing itself with the
    // tool (its shell level one lower, `_` taken out); false where bash starts
    // the tool as its child (a pipeline, quoted words, a tab, a blank first).
    bool replaces_shell = false;
    bool operator==(const direct_command&) const = default;
};

// True for a command that is the word rook and words that bash leaves as they
// stand (letters, digits and /._+-:@%,= between blanks), which bash runs by
// replacing itself with the tool.
bool plain_tool_words(std::string_view text);

// The tool start that `text` stands for, when it is `rook WORD...` or
// `echo WORD... | rook WORD...` on one line, each word made of letters, digits,
// /._+-:@%,= and single-quoted parts; none for anything else (every other
// character, a line feed, `echo` with a first word that starts with `-` or a
// backslash anywhere in its words), which bash runs as it stands.
std::optional<direct_command> direct_tool_command(std::string_view text);

// What the suite inherited: the value of a name, none when it is not set.
using inherited_lookup = std::function<std::optional<std::string>(const std::string& name)>;

// A name set to a value, or taken out of the environment (none).
using shell_changes = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The changes that make the environment the one bash gives the tool it starts
// for `command` in `directory` (a canonical path): PWD, SHLVL, and `_` set to
// `program` for a child or taken out where bash replaces itself; none when the environment
// (`inherited`, with `changes` on top) makes bash read more than the command or set PWD otherwise:
// a start-up file (BASH_ENV), shell options (BASHOPTS, SHELLOPTS), an exported function for a word
// it runs (`exec`, `command`, `echo`), a PWD set by `changes`, or a shell level bash would warn
// about.
std::optional<shell_changes> shell_environment(const direct_command& command,
                                               const std::string& program,
                                               const std::string& directory,
                                               const environment_changes& changes,
                                               const inherited_lookup& inherited);

}  // namespace golden
