// The terminal of a description: which capability it uses for a colour and for
// reset, and what it writes.
#include <gtest/gtest.h>

#include "terminal/terminfo_terminal.hpp"
#include "terminal_test_support.hpp"

namespace {

using runner::terminal::description;
using runner::terminal::terminfo_terminal;

// setaf shows the colour number it was given.
description coloured(std::optional<std::int32_t> colors, bool with_setab = true) {
    // A null colors leaves the number out of the description altogether, which is not the same as
    // a colors of 0; the cases below try both and expect no output from either.
    description d;
    d.strings["setaf"] = "<%p1%d>";
    if (with_setab) d.strings["setab"] = "[%p1%d]";
    if (colors) d.numbers["colors"] = *colors;
    return d;
}

// A colour the terminal has is passed to setaf as it is. A colour from 8 to 15 that it lacks is
// lowered by 8 and used if that one exists: with 8 colours, 10 becomes 2 and gives "<2>". With 4
// colours, 13 becomes 5, still too high, so nothing is written; 16 has no normal form. Without
// setab even a colour in range writes nothing.
TEST(TerminfoTerminal, set_foreground_uses_the_normal_form_of_a_bright_colour_the_terminal_lacks) {
    struct colour_case {
        std::optional<std::int32_t> colors;
        bool with_setab;
        unsigned colour;
        std::string expected;
    };
    const std::vector<colour_case> cases = {
        {8, true, 2, "<2>"},         {8, true, 7, "<7>"},
        {8, true, 10, "<2>"},        {8, true, 15, "<7>"},
        {8, true, 16, ""},           {16, true, 10, "<10>"},
        {256, true, 200, "<200>"},   {256, true, 9, "<9>"},
        {4, true, 3, "<3>"},         {4, true, 5, ""},
        {4, true, 13, ""},           {0, true, 1, ""},
        {std::nullopt, true, 1, ""}, {8, false, 1, ""},
    };
    for (const colour_case& c : cases) {
        terminal_test::string_stream out;
        terminfo_terminal term(coloured(c.colors, c.with_setab), out);
        term.set_foreground(c.colour);
        EXPECT_EQ(out.bytes(), c.expected)
            << "colors " << c.colors.value_or(-1) << (c.with_setab ? "" : " without setab")
            << ", colour " << c.colour;
    }
}

TEST(TerminfoTerminal, reset_uses_the_first_of_sgr0_sgr_and_op) {
    struct reset_case {
        std::map<std::string, std::string, std::less<>> strings;
        std::string expected;
    };
    const std::vector<reset_case> cases = {
        {{{"sgr0", "S0"}, {"sgr", "SGR"}, {"op", "OP"}}, "S0"},
        {{{"sgr", "%?%p1%tbold%eplain%;"}, {"op", "OP"}}, "plain"},  // no parameters: all 0
        {{{"op", "OP"}}, "OP"},
        {{}, ""},
        {{{"sgr0", "\x1b[m$<2>"}}, "\x1b[m"},  // padding is not sent
    };
    for (const reset_case& c : cases) {
        // A fresh description holds no capability but those of the case, so the empty map checks
        // that a reset with nothing to use writes nothing and does not throw.
        description d;
        d.strings = c.strings;
        terminal_test::string_stream out;
        terminfo_terminal term(d, out);
        term.reset();
        EXPECT_EQ(out.bytes(), c.expected);
    }
}

TEST(TerminfoTerminal, a_capability_that_cannot_be_expanded_is_an_output_error) {
    // The colours and setab stay in place, so set_foreground gets as far as the broken setaf: %z
    // is no terminfo operation, and parameters are numbered from 1, so %p0 names none.
    description d = coloured(8);
    d.strings["setaf"] = "\x1b[3%p1%zm";
    d.strings["sgr0"] = "%p0";
    terminal_test::string_stream out;
    terminfo_terminal term(d, out);
    EXPECT_THROW(term.set_foreground(1), runner::output::io_error);
    EXPECT_THROW(term.reset(), runner::output::io_error);
    // The text before %z could have been expanded, yet nothing of it may reach the stream.
    EXPECT_EQ(out.bytes(), "");
}

TEST(TerminfoTerminal, upper_case_variables_carry_from_one_operation_to_the_next) {
    description d;
    // Prints A, then stores A + 1 back in A. A starts at 0, so three resets print 0, 1 and 2;
    // variables cleared before each expansion would give "000". All three calls must go through
    // the same terminal object.
    d.strings["sgr0"] = "%gA%d%gA%{1}%+%PA";
    terminal_test::string_stream out;
    terminfo_terminal term(d, out);
    term.reset();
    term.reset();
    term.reset();
    EXPECT_EQ(out.bytes(), "012");
}

}  // namespace
