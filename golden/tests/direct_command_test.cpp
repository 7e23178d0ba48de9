// Which transcript commands start the tool without a shell, with what
// arguments, and the environment bash would give the tool.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "direct_command.hpp"

namespace {

using golden::direct_command;
using golden::direct_tool_command;

TEST(DirectCommand, PlainToolWordsStartTheToolWithTheirWords) {
    const struct {
        std::string text;
        direct_command expected;
    } table[] = {
        {"rook", {{}}},
        {"rook setup id07", {{"setup", "id07"}}},
        {"rook  a=b  x/y.z:1@%,+-", {{"a=b", "x/y.z:1@%,+-"}}},
        {"rook a ", {{"a"}}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(direct_tool_command(c.text), std::optional<direct_command>(c.expected));
    }
}

// Everything else runs in bash: what bash would expand, and also what bash
// would run as its child (quoted words through its function, a pipeline into
// the tool), since bash reports such a child's end by a signal its own way.
TEST(DirectCommand, AnythingElseIsLeftToBash) {
    for (const char* text : {"rookx",
                             "'rook' a",
                             "rook $HOME",
                             "rook a*",
                             "rook ~",
                             "rook a b > out",
                             "rook a; b",
                             "rook a && b",
                             "rook \"a\"",
                             "rook 'a  b'",
                             "rook ''",
                             "rook\ta",
                             " rook a",
                             "rook 'a",
                             "rook a\nrook b",
                             "rook a\\ b",
                             "rook {a,b}",
                             "rook a | rook b",
                             "echo 'message 07' | rook deliver id07 sender",
                             "echo x | rook a",
                             "cat x | rook a",
                             "echo x & rook a",
                             "FOO=1 rook a",
                             "(rook a)",
                             "rook a #b"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(direct_tool_command(text), std::nullopt);
    }
}

// The pipelines that the transcript's shell may run without a subshell of their
// own: only those whose every command runs in a subshell of bash's anyway.
TEST(DirectCommand, OnlyAPipelineOfLiteralWordsRunsInTheShellItself) {
    const struct {
        const char* text;
        bool literal;
    } table[] = {
        {"echo 'message 07' | rook deliver id07 sender", true},
        {"rook list|sort|uniq -c", true},
        {"printf 'a|b;c$d' | tr a-z A-Z", true},
        {"x=1 | cat", true},
        {"echo ''x | cat", true},
        {"rook list", false},  // no pipeline: it could be `cd` or `exit`
        {"echo x |", false},
        {"| cat", false},
        {"echo x || cat", false},
        {"echo x | | cat", false},
        {"echo x; cd / | cat", false},
        {"echo $HOME | cat", false},
        {"echo \"x\" | cat", false},
        {"echo `x` | cat", false},
        {"echo a* | cat", false},
        {"echo x > f | cat", false},
        {"echo x | cat &", false},
        {"(cd /) | cat", false},
        {"echo 'x | cat", false},
        {"echo 'a\nb' | cat", false},
        {"echo x\n| cat", false},
        {"echo x |\tcat", false},
        {"time echo x | cat", false},  // reserved words: bash's own syntax
        {"coproc cat | cat", false},
        {"echo x | while read -r l", false},
        {"! echo x | cat", false},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(golden::literal_pipeline(c.text), c.literal);
    }
}

// An environment that holds the given names.
golden::inherited_lookup holding(std::map<std::string, std::string> names) {
    return [names](const std::string& name) -> std::optional<std::string> {
        const auto found = names.find(name);
        if (found == names.end()) return std::nullopt;
        return found->second;
    };
}

TEST(DirectCommand, TheEnvironmentIsBashsForAToolThatReplacesIt) {
    const std::string dir = "/h";
    using changes = golden::shell_changes;
    const struct {
        const char* label;
        golden::environment_changes set;
        std::map<std::string, std::string> inherited;
        std::optional<changes> expected;
    } table[] = {
        {"no level", {}, {}, changes{{"PWD", dir}, {"SHLVL", "0"}, {"_", {}}}},
        {"level 3",
         {},
         {{"SHLVL", "3"}, {"_", "x"}},
         changes{{"PWD", dir}, {"SHLVL", "3"}, {"_", {}}}},
        {"a level set by the transcript",
         {{"SHLVL", "7"}},
         {{"SHLVL", "3"}},
         changes{{"PWD", dir}, {"SHLVL", "7"}, {"_", {}}}},
        {"not a number", {}, {{"SHLVL", "abc"}}, changes{{"PWD", dir}, {"SHLVL", "0"}, {"_", {}}}},
        {"below zero", {}, {{"SHLVL", "-2"}}, changes{{"PWD", dir}, {"SHLVL", "0"}, {"_", {}}}},
        {"an inherited PWD",
         {},
         {{"PWD", "/elsewhere"}},
         changes{{"PWD", dir}, {"SHLVL", "0"}, {"_", {}}}},
        {"a level bash warns about", {}, {{"SHLVL", "999"}}, std::nullopt},
        {"a start-up file", {}, {{"BASH_ENV", "/f"}}, std::nullopt},
        {"a start-up file set by the transcript", {{"BASH_ENV", ""}}, {}, std::nullopt},
        {"shell options", {}, {{"SHELLOPTS", "xtrace"}}, std::nullopt},
        {"shopt options", {}, {{"BASHOPTS", "xpg_echo"}}, std::nullopt},
        {"an exported exec", {{"BASH_FUNC_exec%%", "() { :; }"}}, {}, std::nullopt},
        {"a PWD set by the transcript", {{"PWD", "/h"}}, {}, std::nullopt},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(golden::shell_environment(dir, c.set, holding(c.inherited)), c.expected);
    }
}

}  // namespace
