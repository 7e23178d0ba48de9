// Transcripts: what a Markdown page's console blocks hold, every kind of
// transcript error with the file and line it names, the expected lines the
// update mode writes, the parts of a file it replaces, and documents' names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden/documents.hpp"
#include "golden/file_parts.hpp"
#include "golden/transcript_file.hpp"
#include "golden/transcript_rewrite.hpp"

namespace {

using golden::transcript_command;
using golden::transcript_definition;

// Error messages begin with this path, so the error test below puts it before each expected
// reason.
const std::string shown = "tests/golden/rook/cases/t.md";

transcript_definition parsed(const std::string& text) {
    return golden::parse_transcript("t", shown, "cases/t.md", text);
}

// A command as the table below writes it: its line, bash text, expected
// lines, status, and the bytes of the file that its part covers.
struct command_shape {
    // Lines count from 1 in the whole file, not within the block, and this one is the line of the
    // `$ `.
    unsigned line;
    std::string text;
    std::string expected;
    int status;
    // These are raw bytes, so they keep what `expected` drops: carriage returns, the block's
    // indent and the [N] line. For the CRLF row `expected` is `[..]\n` while the part is
    // `[..]\r\n[2]\r\n`.
    std::string part;
};

// One page and the commands it must give, in file order; the label names the row when a check
// fails.
struct parse_case {
    const char* label;
    std::string markdown;
    std::vector<command_shape> commands;
};

TEST(TranscriptFile, ReadsCommandsTheirExpectedLinesAndStatusFromConsoleBlocksOnly) {
    const std::vector<parse_case> table = {
        {"prose and other blocks are ignored; blocks run in order",
         "# Title\n$ not a command\n\n```sh\n$ rook nope\n```\n"
         "```console\n$ rook setup a\nREADY:a\n```\ntext\n~~~~ console extra\n$ rook list\n~~~~\n",
         {{8, "rook setup a", "READY:a\n", 0, "READY:a\n"}, {13, "rook list", "", 0, ""}}},
        {"[N] ends a command's lines; one block holds several commands",
         "```console\n$ rook deliver x y\nNO_PERCH:x\n[3]\n$ true\n\n```\n",
         {{2, "rook deliver x y", "NO_PERCH:x\n", 3, "NO_PERCH:x\n[3]\n"},
          {5, "true", "\n", 0, "\n"}}},
        {"> lines continue the command, then are output",
         "```console\n$ cat <<'EOF'\n> one\n>\n> EOF\none\n> two\n```\n",
         {{2, "cat <<'EOF'\none\n\nEOF", "one\n> two\n", 0, "one\n> two\n"}}},
        {"literal lines are expected lines, whatever they start with",
         "```console\n$ printf x\n$ y (literal)\n[3] (literal)\n``` (literal)\n```\n",
         {{2, "printf x", "$ y (literal)\n[3] (literal)\n``` (literal)\n", 0,
           "$ y (literal)\n[3] (literal)\n``` (literal)\n"}}},
        {"CRLF lines: the carriage returns are line endings",
         "```console\r\n$ rook list\r\n[..]\r\n[2]\r\n```\r\n",
         {{2, "rook list", "[..]\n", 2, "[..]\r\n[2]\r\n"}}},
        {"an indented block's lines lose the fence's indent",
         "1. Step:\n\n   ```console\n   $ rook list\n     two\n   [2]\n   ```\n",
         {{4, "rook list", "  two\n", 2, "     two\n   [2]\n"}}},
        {"a shorter fence does not close a longer one",
         "````console\n$ echo '```'\n```\n````\n",
         {{2, "echo '```'", "```\n", 0, "```\n"}}},
    };
    for (const parse_case& c : table) {
        SCOPED_TRACE(c.label);
        const transcript_definition t = parsed(c.markdown);
        // The loop below indexes both lists by the same number, so a different count has to end
        // the test here.
        ASSERT_EQ(t.commands.size(), c.commands.size());
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            const transcript_command& got = t.commands[i];
            const command_shape& want = c.commands[i];
            EXPECT_EQ(got.line, want.line);
            EXPECT_EQ(got.text, want.text);
            EXPECT_EQ(got.expected, want.expected);
            EXPECT_EQ(got.status, want.status);
            // The offset counts from the start of the whole file and not of the block, which is
            // what lets the update mode replace this range in place.
            EXPECT_EQ(t.text->substr(got.offset, got.length), want.part);
            EXPECT_EQ(got.expected_line, want.line + 1 +
                                             static_cast<unsigned>(std::count(
                                                 want.text.begin(), want.text.end(), '\n')));
        }
    }
}

TEST(TranscriptFile, TakesTheCaseFileSettingsFromGoldenComments) {
    // The page holds three comments: a golden one on a single line, an ordinary one around a
    // console block, and a golden one over several lines with a blank line and a # line in it.
    const transcript_definition t = parsed(
        "<!-- golden: redact ID [0-9a-f]{4} -->\n"
        "<!-- an ordinary comment\n```console\n$ not run\n```\n-->\n"
        "<!-- golden:\n  env A=1\n\n  # a comment\n  file-exists x/y -->\n"
        "```console\n$ rook list\n```\n");
    ASSERT_EQ(t.settings.redactions.size(), 1u);
    EXPECT_EQ(t.settings.redactions[0].name, "ID");
    EXPECT_EQ(t.settings.redactions[0].line, 1u);
    ASSERT_EQ(t.settings.env.size(), 1u);
    EXPECT_EQ(t.settings.env[0].name, "A");
    EXPECT_EQ(t.settings.env[0].line, 8u);
    ASSERT_EQ(t.settings.checks.size(), 1u);
    EXPECT_EQ(t.settings.checks[0].text, "x/y");
    // Only the last block counts. The `$ not run` line is in a console block too, but inside an
    // ordinary comment, so it must not become a command.
    ASSERT_EQ(t.commands.size(), 1u);
    EXPECT_EQ(t.commands[0].line, 13u);
}

TEST(TranscriptFile, AnErrorNamesTheFileAndLine) {
    // Each reason starts with the line number that follows the file name. An unclosed block or
    // comment is reported at its opening line, not at the end of the file. The two [N] rows cover
    // a number just over 255 and one too big for 32 bits. The last row passes the length 21
    // because the string would otherwise end at its NUL byte, which is the fourth character of `$
    // a\0b`.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"text\n```console\n$ rook list\n", ":2: the console block is not closed"},
        {"```console\n> more\n```\n", ":2: a '> ' line without a command before it"},
        {"```console\n\nREADY:a\n$ rook x\n```\n",
         ":3: a line before the first command of the console block ('$ ')"},
        {"```console\n$ rook x\n[256]\n```\n", ":3: [N] needs an exit status: "},
        {"```console\n$ rook x\n[99999999999]\n```\n", ":3: [N] needs an exit status: "},
        {"<!-- golden: redact lower x -->\n```console\n$ rook x\n```\n",
         ":1: redact takes a NAME (capitals, digits and '_') and a pattern"},
        {"\n<!-- golden: $ rook list -->\n", ":2: '$' is no setting (settings: env, redact, "},
        {"<!-- golden: env A=1\n", ":1: the golden: comment is not closed with -->"},
        {"# no block\n", ":1: the transcript has no command (a '$ ' line in a console block)"},
        {std::string("```console\n$ a\0b\n```\n", 21),
         ":2: a NUL byte in column 4 (a transcript is text)"},
    };
    for (const auto& [markdown, reason] : table) {
        SCOPED_TRACE(markdown);
        try {
            parsed(markdown);
            ADD_FAILURE() << "no error";
        } catch (const golden::case_file_error& e) {
            // Only the start of the message is compared, so a reason in the table may stop before
            // the details, as the two for [N] do.
            EXPECT_EQ(std::string(e.what()).substr(0, shown.size() + reason.size()),
                      shown + reason);
        }
    }
}

// One recording step: the old block, the new output and status of its command, and the text that
// must replace the old expected lines.
struct rewrite_case {
    const char* label;
    std::string block;  // a console block with one command
    std::string output;
    int status;
    std::string part;  // what the update mode writes in place of its lines
};

TEST(TranscriptRewrite, KeepsMatchingLinesAndWritesOutputThatReadsAsSyntaxSoItStaysOutput) {
    // Output that would read as syntax gets a [..] in front: `$ two` is written as `[..]$ two`,
    // which still matches because the wildcard may stand for nothing. Output that itself holds
    // [..] gets ` (literal)` behind it instead, or it would match other text too. In a CRLF file a
    // carriage return from the output stays before ` (literal)`, and the file's own line ending
    // follows.
    const std::vector<rewrite_case> table = {
        {"only the differing line changes; a wildcard line stays",
         "```console\n$ c\nid [..]\nold\n```\n", "id 42\nnew\n", 0, "id [..]\nnew\n"},
        {"a status is written, and removed", "```console\n$ c\nx\n[3]\n```\n", "x\n", 1,
         "x\n[1]\n"},
        {"status 0 leaves no [N]", "```console\n$ c\nx\n[3]\n```\n", "x\n", 0, "x\n"},
        {"CRLF endings stay CRLF", "```console\r\n$ c\r\na\r\nb\r\n```\r\n", "a\nc\n", 0,
         "a\r\nc\r\n"},
        {"a command, a continuation, a fence, a status line in the output",
         "```console\n$ c\n```\n", "> one\n$ two\n```\n[4]\n", 0,
         "[..]> one\n[..]$ two\n[..]```\n[..][4]\n"},
        {"a wildcard in the output is literal", "```console\n$ c\n```\n", "a [..] b\n", 0,
         "a [..] b (literal)\n"},
        {"an empty output", "```console\n$ c\nx\n```\n", "", 0, ""},
        {"a carriage return before a line feed stays the line's", "```console\r\n$ c\r\n```\r\n",
         "a\r\n[..]\r\nb\n", 0, "a\r (literal)\r\n[..]\r (literal)\r\nb\r\n"},
        {"an indented block stays indented", "  ```console\n  $ c\n  old\n  ```\n", "new\n", 2,
         "  new\n  [2]\n"},
    };
    for (const rewrite_case& c : table) {
        SCOPED_TRACE(c.label);
        const transcript_definition t = parsed(c.block);
        ASSERT_EQ(t.commands.size(), 1u);
        const std::string output = golden::with_final_feed(c.output);
        // The same bytes fill both text members, and no row's output contains the [HOME] listed in
        // the third.
        const golden::transcript_output met{output, output, {"[HOME]"}};
        // Every row must start as a mismatch, in its text or its status, or the rewrite would have
        // nothing to change.
        EXPECT_FALSE(golden::command_matches(t.commands[0], met, c.status));
        const std::string part = golden::rerecorded_expected(t.commands[0], met, c.status);
        EXPECT_EQ(part, c.part);
        // What is written reads back as the command's expected lines, and matches.
        golden::file_part where{t.text, t.commands[0].offset, t.commands[0].length, 2};
        // The new part is spliced into the original page and the result parsed afresh. The splice
        // takes the address of `where`, so that object has to outlive the call.
        const transcript_definition again = parsed(golden::with_parts(*t.text, {{&where, part}}));
        // A count of one shows that no output line was taken for syntax: a bare `$ two` would have
        // started a second command.
        ASSERT_EQ(again.commands.size(), 1u);
        EXPECT_TRUE(golden::command_matches(again.commands[0], met, c.status));
    }
}

TEST(FileParts, ReplacesOnlyThePartsGivenInAnyOrder) {
    const auto whole = std::make_shared<const std::string>("aaBBccDDee");
    const golden::file_part b{whole, 2, 2, 1};
    const golden::file_part d{whole, 6, 2, 2};
    // The parts are given last first, and their offsets refer to the original text. Removing BB
    // shifts what follows by two bytes, so DD at offset 6 must still be found there: aa, nothing,
    // cc, 4, ee.
    EXPECT_EQ(golden::with_parts(*whole, {{&d, "4"}, {&b, ""}}), "aacc4ee");
    EXPECT_EQ(golden::with_parts(*whole, {}), "aaBBccDDee");
    // This covers bytes 3 to 6, and byte 3 is also the last byte of `b`, so the two replacements
    // would contradict each other.
    const golden::file_part overlapping{whole, 3, 4, 3};
    EXPECT_THROW(golden::with_parts(*whole, {{&b, "x"}, {&overlapping, "y"}}),
                 std::invalid_argument);
    // It starts on the last of the ten bytes but would end at 11, so checking the start alone
    // would not catch it.
    const golden::file_part outside{whole, 9, 2, 4};
    EXPECT_THROW(golden::with_parts(*whole, {{&outside, "x"}}), std::invalid_argument);
}

TEST(Documents, NameIsThePathsLowerCaseLettersAndDigitsWithOtherRunsAsOneUnderscore) {
    // A whole run gives one underscore, so the four characters ` -- ` become one. The é is not
    // taken as a letter: it joins the slash and the dot around it in a single run.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"rook/README.md", "doc_rook_readme_md"},
        {"docs/Guide 2 -- Usage.md", "doc_docs_guide_2_usage_md"},
        {"a/é.md", "doc_a_md"},
    };
    for (const auto& [path, name] : table) EXPECT_EQ(golden::document_name(path), name) << path;
}

}  // namespace
