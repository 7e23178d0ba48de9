// Which transcript commands start the tool without a shell, with what
// arguments and input, and the environment bash would give the tool.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "direct_command.hpp"

namespace {

using golden::direct_command;
using golden::direct_tool_command;

TEST(DirectCommand, ToolWordsAndAnEchoPipedIntoThemStartTheToolWithTheirWordsAndInput) {
    const struct {
        std::string text;
        direct_command expected;
    } table[] = {
        {"rook", {{}, "", true}},
        {"rook setup id07", {{"setup", "id07"}, "", true}},
        {"rook  a=b  x/y.z:1@%,+-", {{"a=b", "x/y.z:1@%,+-"}, "", true}},
        {"rook deliver 'a  b' c'd e'f", {{"deliver", "a  b", "cd ef"}, "", false}},
        {"rook ''", {{""}, "", false}},
        // bash runs these through its function `rook`, as its child.
        {"rook\ta", {{"a"}, "", false}},
        {" rook a", {{"a"}, "", false}},
        {"echo 'message 07' | rook deliver id07 sender",
         {{"deliver", "id07", "sender"}, "message 07\n", false}},
        {"echo  a 'b  c'd|rook x", {{"x"}, "a b  cd\n", false}},
        {"echo | rook x", {{"x"}, "\n", false}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(direct_tool_command(c.text), std::optional<direct_command>(c.expected));
    }
}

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
                             "rook 'a",
                             "rook 'a\nb'",
                             "rook a\nrook b",
                             "rook a\\ b",
                             "rook {a,b}",
                             "rook a | rook b",
                             "echo x | cat",
                             "cat x | rook a",
                             "echo x || rook a",
                             "echo x |& rook a",
                             "echo -n x | rook a",
                             "echo '-e' x | rook a",
                             "echo 'a\\tb' | rook a",
                             "echo x | rook a | rook b",
                             "| rook a",
                             "echo x |",
                             "echo x & rook a",
                             "FOO=1 rook a",
                             "(rook a)",
                             "rook a #b"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(direct_tool_command(text), std::nullopt);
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

TEST(DirectCommand, TheEnvironmentIsBashsForAToolThatReplacesItOrIsItsChild) {
    const direct_command replacing{{"a"}, "", true};
    const direct_command child{{"a"}, "x\n", false};
    const std::string dir = "/h";
    const std::string tool = "/t/rook";
    using changes = golden::shell_changes;
    const struct {
        const char* label;
        const direct_command& command;
        golden::environment_changes set;
        std::map<std::string, std::string> inherited;
        std::optional<changes> expected;
    } table[] = {
        {"replacing, no level",
         replacing,
         {},
         {},
         changes{{"PWD", dir}, {"SHLVL", "0"}, {"_", {}}}},
        {"child, no level", child, {}, {}, changes{{"PWD", dir}, {"SHLVL", "1"}, {"_", tool}}},
        {"replacing, level 3",
         replacing,
         {},
         {{"SHLVL", "3"}, {"_", "x"}},
         changes{{"PWD", dir}, {"SHLVL", "3"}, {"_", {}}}},
        {"child, level set by the transcript",
         child,
         {{"SHLVL", "7"}},
         {{"SHLVL", "3"}},
         changes{{"PWD", dir}, {"SHLVL", "8"}, {"_", tool}}},
        {"child, not a number",
         child,
         {},
         {{"SHLVL", "abc"}},
         changes{{"PWD", dir}, {"SHLVL", "1"}, {"_", tool}}},
        {"child, below zero",
         child,
         {},
         {{"SHLVL", "-2"}},
         changes{{"PWD", dir}, {"SHLVL", "0"}, {"_", tool}}},
        {"an inherited PWD",
         child,
         {},
         {{"PWD", "/elsewhere"}},
         changes{{"PWD", dir}, {"SHLVL", "1"}, {"_", tool}}},
        {"a level bash warns about", child, {}, {{"SHLVL", "999"}}, std::nullopt},
        {"a start-up file", replacing, {}, {{"BASH_ENV", "/f"}}, std::nullopt},
        {"a start-up file set by the transcript", replacing, {{"BASH_ENV", ""}}, {}, std::nullopt},
        {"shell options", child, {}, {{"SHELLOPTS", "xtrace"}}, std::nullopt},
        {"shopt options", child, {}, {{"BASHOPTS", "xpg_echo"}}, std::nullopt},
        {"an exported echo", child, {}, {{"BASH_FUNC_echo%%", "() { :; }"}}, std::nullopt},
        {"an exported exec", replacing, {{"BASH_FUNC_exec%%", "() { :; }"}}, {}, std::nullopt},
        {"a PWD set by the transcript", child, {{"PWD", "/h"}}, {}, std::nullopt},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(golden::shell_environment(c.command, tool, dir, c.set, holding(c.inherited)),
                  c.expected);
    }
}

}  // namespace
