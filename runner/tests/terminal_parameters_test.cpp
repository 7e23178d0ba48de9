// The parameter language of capability strings, and padding markers.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "terminal/padding.hpp"
#include "terminal/parameters.hpp"

namespace {

using runner::terminal::expand;
using runner::terminal::expansion_error;
using runner::terminal::static_variables;
using runner::terminal::strip_padding;

// Runs capability strings through expand and strip_padding and compares the text that comes out.
// Most expansions are rows of a table, each run by expand_fresh with variables of its own. The
// test of upper-case variables instead passes one static_variables object to two calls, because
// that object is what carries values from one expansion to the next. Malformed strings must throw
// expansion_error, while text that only resembles a padding marker must come back unchanged.
struct expansion_case {
    std::string capability;
    std::vector<std::int32_t> parameters;
    std::string expected;
};

// A new set of static variables per call keeps the cases independent of each other and of their
// order.
std::string expand_fresh(const std::string& capability, const std::vector<std::int32_t>& params) {
    static_variables statics;
    return expand(capability, params, statics);
}

TEST(TerminalParameters, every_operation_of_the_language_expands_as_defined) {
    // Two cases pin down results that plain signed arithmetic in C++ leaves undefined: 2147483647
    // + 1 wraps to -2147483648, and INT_MIN / -1 gives INT_MIN again. Division and remainder by
    // zero give 0. In the 256-colour setaf, colour 9 fails the test against 8, passes the one
    // against 16 and prints 9 and then 9 - 8, making "91"; 200 fails both and takes the last
    // branch.
    const std::vector<expansion_case> cases = {
        // Text, parameters and missing parameters.
        {"plain\x1b[m", {}, "plain\x1b[m"},
        {"a%%b", {}, "a%b"},
        {"%p1%d,%p2%d,%p9%d", {7, -5}, "7,-5,0"},
        // Formatted output.
        {"%p1%02d|%p1%3d|%p1%:-3d|%p1%:+d|%p1% d", {5}, "05|  5|5  |+5| 5"},
        {"%p1%x %p1%X %p1%o %p1%#x %p1%#o", {255}, "ff FF 377 0xff 0377"},
        {"%p1%.3d", {7}, "007"},
        {"%p1%s|%p1%5s|%p1%.1s", {42}, "42|   42|4"},
        {"%p1%c%'B'%c", {65}, "AB"},
        {"%{123}%d", {}, "123"},
        {"%p1%l%d", {12345}, "5"},
        // Arithmetic takes its operands in written order.
        {"%p1%p2%+%d %p1%p2%-%d %p1%p2%*%d %p1%p2%/%d %p1%p2%m%d", {7, 3}, "10 4 21 2 1"},
        {"%p1%{0}%/%d %p1%{0}%m%d", {7}, "0 0"},
        {"%{2147483647}%{1}%+%d", {}, "-2147483648"},
        {"%p1%p2%/%d", {INT_MIN, -1}, "-2147483648"},
        // Bit and logical operations.
        {"%{12}%{10}%&%d %{12}%{10}%|%d %{12}%{10}%^%d %{0}%~%d", {}, "8 14 6 -1"},
        {"%{2}%{1}%>%d%{2}%{1}%<%d%{2}%{2}%=%d", {}, "101"},
        {"%{1}%{0}%A%d%{1}%{0}%O%d%{5}%!%d%{0}%!%d", {}, "0101"},
        // %i adds one to the first two parameters only.
        {"%i%p1%d;%p2%d;%p3%d", {1, 2, 3}, "2;3;3"},
        // Variables.
        {"%p1%Pa%ga%ga%+%d", {4}, "8"},
        // Conditionals: plain, else-if chains, nesting, an unclosed one.
        {"%?%p1%tyes%eno%;", {1}, "yes"},
        {"%?%p1%tyes%eno%;", {0}, "no"},
        {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {2}, "two"},
        {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {3}, "other"},
        {"%?%p1%t%?%p2%tA%eB%;%eC%;!", {1, 0}, "B!"},
        {"%?%p1%t%?%p2%tA%eB%;%eC%;!", {0, 1}, "C!"},
        {"x%?%p1%tA", {0}, "x"},
        // An empty stack gives 0; a lone '%' at the end stands for nothing.
        {"%+%d", {}, "0"},
        {"\x1bG0\x1b%", {}, "\x1bG0\x1b"},
        // A real setaf for 256 colours.
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", {9}, "\x1b[91m"},
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
         {200},
         "\x1b[38;5;200m"},
    };
    for (const expansion_case& c : cases) {
        EXPECT_EQ(expand_fresh(c.capability, c.parameters), c.expected) << c.capability;
    }
}

TEST(TerminalParameters, upper_case_variables_outlive_one_expansion_and_lower_case_do_not) {
    static_variables statics;
    // Writes no text; it is run only to store 7 in Z and 9 in z.
    expand("%{7}%PZ%{9}%Pz", {}, statics);
    EXPECT_EQ(expand("%gZ%d,%gz%d", {}, statics), "7,0");
    static_variables other;
    // The value belongs to the object handed in, not to the process, so a second object still
    // reads 0.
    EXPECT_EQ(expand("%gZ%d", {}, other), "0");
}

TEST(TerminalParameters, text_outside_the_language_is_an_expansion_error) {
    // Some of these break off early or use an unknown letter; others have a parameter digit
    // outside 1 to 9 or a variable that is not a letter. The last two are well formed apart from a
    // width or precision too large to accept. An empty stack counts as 0, so a missing operand is
    // not what makes them throw.
    for (const std::string bad : {"%z", "%p", "%p0", "%pa", "%P1", "%g?", "%'a", "%{12", "%{}",
                                  "%:-5q", "%:", "%99999d", "%.99999d"}) {
        EXPECT_THROW(expand_fresh(bad, {1}), expansion_error) << bad;
    }
}

TEST(TerminalParameters, padding_markers_are_removed_and_look_alikes_kept) {
    // A marker needs a number, which may start with its decimal point, then optional '*' and '/',
    // and the closing '>'. "$<>" lacks the number and "$<2" the end, so both stay. In "$$<3>" the
    // first '$' is ordinary text and the marker starts at the second.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[m$<2>", "\x1b[m"}, {"a$<2/>b$<5*>c$<1.5*/>d$<.5>e", "abcde"},
        {"$<>", "$<>"},           {"$<x>", "$<x>"},
        {"$<2", "$<2"},           {"$5 a$", "$5 a$"},
        {"$$<3>", "$"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(strip_padding(in), out) << in;
}

}  // namespace
