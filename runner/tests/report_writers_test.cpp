// The small writers under every form: time display, JSON strings and XML
// attribute values and character data.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/json_string.hpp"
#include "report/json_writer.hpp"
#include "report/time_display.hpp"
#include "report/xml_writer.hpp"

namespace runner::report {
namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

// Rounding is to nearest and the halfway case goes up: 999500000ns is exactly 0.9995 s and shows
// as 1.000s, while 123456789ns drops its remainder and shows 0.123s.
TEST(TimeDisplay, TestTimeHasThreeDecimalsRoundedToNearest) {
    const struct {
        nanoseconds duration;
        const char* shown;
    } cases[] = {
        {0ns, "0.000s"},         {123456789ns, "0.123s"},
        {12s, "12.000s"},        {999500000ns, "1.000s"},  // rounds up, never truncates
        {499999999ns, "0.500s"}, {3600s + 1ns, "3600.000s"},
    };
    // The streamed nanosecond count tells which row failed, since several durations can share one
    // shown text.
    for (const auto& c : cases) EXPECT_EQ(test_time(c.duration), c.shown) << c.duration.count();
}

// The 5ms and 4999999ns rows sit on either side of the rounding boundary: 0.005 s goes up to
// 0.01s, and one nanosecond less falls to 0.00s.
TEST(TimeDisplay, SuiteTimeHasTwoDecimalsRoundedToNearest) {
    const struct {
        nanoseconds duration;
        const char* shown;
    } cases[] = {
        {840ms, "0.84s"}, {0ns, "0.00s"}, {5ms, "0.01s"}, {4999999ns, "0.00s"}, {61s, "61.00s"},
    };
    for (const auto& c : cases) EXPECT_EQ(suite_time(c.duration), c.shown) << c.duration.count();
}

// The digits are the fewest that read back as the same double. Near 1.2e9 seconds neighbouring
// doubles lie about 2.4e-7 apart, so the last row keeps seven decimals and loses the final 89 of
// its nanoseconds.
TEST(TimeDisplay, SecondsNumberIsShortestRoundTripWithoutExponent) {
    const struct {
        nanoseconds duration;
        const char* shown;
    } cases[] = {
        {1s, "1"},
        {500ms, "0.5"},
        {0ns, "0"},
        {1000000001ns, "1.000000001"},
        {1ns, "0.000000001"},  // shortest general form would be 1e-09
        {100000s, "100000"},   // and here 1e+05
        {123456789ns, "0.123456789"},
        {1234567890123456789ns, "1234567890.1234567"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seconds_number(c.duration), c.shown) << c.duration.count();
    }
}

// The writer appends to its target, so starting from an empty string leaves exactly one quoted
// literal to compare.
std::string json(std::string_view text) {
    std::string line;
    common::append_json_string(line, text);
    return line;
}

TEST(JsonString, EscapesByteByByte) {
    const struct {
        // A std::string rather than a C string, because one input begins with a NUL byte and needs
        // its explicit length of 6 to survive.
        std::string in;
        const char* out;
    } cases[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\dir\\file", R"("C:\\dir\\file")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0\x01\x0b\x0e\x1b\x1f", 6), R"("\u0000\u0001\u000b\u000e\u001b\u001f")"},
        {"\x7f", R"("\u007f")"},
        {" ~", R"(" ~")"},
        {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},  // UTF-8 passes through
        {"\xff\x80", "\"\xff\x80\""},  // byte-wise: no decoding here
    };
    for (const auto& c : cases) EXPECT_EQ(json(c.in), c.out) << c.in;
}

TEST(JsonLine, FramesMembersInOrderAndEndsTheLine) {
    json_line line;
    line.string("type", "test").number("count", 3).string("name", "a\"b");
    // The line end is a separate ordinary literal because a raw string would hold a backslash and
    // an n instead.
    EXPECT_EQ(line.finish(), R"({ "type": "test", "count": 3, "name": "a\"b" })"
                             "\n");
    // Reuses the builder after finish(): neither the earlier members nor a leading comma may carry
    // over into the next line.
    line.boolean("only", true);
    EXPECT_EQ(line.finish(), "{ \"only\": true }\n") << "a finished builder starts afresh";
}

TEST(JsonLine, MembersAreTypedAndStringsMadeValidUtf8) {
    json_line line;
    // Unlike the bare string writer tested above, which passes ill-formed bytes through, string()
    // replaces 0xff and 0x80 with one U+FFFD each. The count is 2^64 - 1, which would lose its
    // exact value if it went through a double.
    line.string("text", "caf\xc3\xa9 \xff\x80 \x7f")
        .number("big", 18446744073709551615u)
        .boolean("no", false)
        .seconds("time", std::chrono::milliseconds(1500));
    EXPECT_EQ(line.finish(),
              "{ \"text\": \"caf\xc3\xa9 \xef\xbf\xbd\xef\xbf\xbd \\u007f\", "
              "\"big\": 18446744073709551615, \"no\": false, \"time\": 1.5 }\n");
}

// Tabs and line breaks become character references because an XML parser turns literal ones in an
// attribute value into spaces. A single quote and ">" may stay as they are inside double quotes.
TEST(XmlAttribute, EscapesWhatADoubleQuotedValueNeeds) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"golden_setup", "golden_setup"}, {"a & b", "a &amp; b"},
        {"x < y > z", "x &lt; y > z"},    {"say \"hi\" 'there'", "say &quot;hi&quot; 'there'"},
        {"one\ntwo", "one&#xA;two"},      {"tab\tand\r\n", "tab&#x9;and&#xD;&#xA;"},
        {"bell\x07", "bell\xEF\xBF\xBD"},  // not allowed in XML at all
        {"bad \xff", "bad \xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string value;
        append_attribute(value, c.in);
        EXPECT_EQ(value, c.out) << c.in;
    }
}

// "x]]>y" is cut between "]]" and ">", so neither block contains the terminator, and "<?" is cut
// in the same way. Line breaks stand between blocks as references; a leading or trailing break
// leaves an empty block on its outer side, but consecutive breaks get none between them.
TEST(XmlCharacterData, SplitsBlocksSoNoneHoldsALineBreakOrTerminator) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"", "<![CDATA[]]>"},
        {"abc", "<![CDATA[abc]]>"},
        {"a\nb", "<![CDATA[a]]>&#xA;<![CDATA[b]]>"},
        {"a\n", "<![CDATA[a]]>&#xA;<![CDATA[]]>"},
        {"\na", "<![CDATA[]]>&#xA;<![CDATA[a]]>"},
        {"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
        {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
        {"a\r\nb\rc\r", "<![CDATA[a]]>&#xD;&#xA;<![CDATA[b]]>&#xD;<![CDATA[c]]>&#xD;<![CDATA[]]>"},
        {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
        {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
        {"]]>\n<?", "<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[<]]><![CDATA[?]]>"},
        {"a & <b>", "<![CDATA[a & <b>]]>"},
        {"x<![CDATA[\ny", "<![CDATA[x<![CDATA[]]>&#xA;<![CDATA[y]]>"},  // its own text stays
        {"<![CDATA[]]>", "<![CDATA[<![CDATA[]]]]><![CDATA[>]]>"},
        {"\x1b[31mred\x1b[0m", "<![CDATA[\xEF\xBF\xBD[31mred\xEF\xBF\xBD[0m]]>"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", "<![CDATA[\xEF\xBF\xBD\xEF\xBF\xBD]]>"},
        {"ill \xc3(", "<![CDATA[ill \xEF\xBF\xBD(]]>"},
    };
    for (const auto& c : cases) EXPECT_EQ(character_data(c.in), c.out) << c.in;
}

TEST(XmlElement, ClosesItselfEmptyOrAroundItsContent) {
    std::string doc;
    {
        // An element writes its end when it is destroyed, so the nested scopes here decide where
        // each end lands in the shared string.
        xml_element root(doc, "root");
        root.attribute("a", "x<\"y\"").blank_before_end();
        { const xml_element empty = root.child("empty"); }
        {
            xml_element full = root.child("full");
            full.attribute("n", "1");
            // The temporary child dies at the end of this statement, which closes inner before the
            // text below is appended.
            full.child("inner").attribute("t", "a&b");
            // Text takes the same block splitting as character data, hence the empty block after
            // the line break.
            full.text("out\n");
        }
        // Checked while root is still open, so its end tag is not there yet.
        EXPECT_EQ(doc, R"(<root a="x&lt;&quot;y&quot;" ><empty/><full n="1"><inner t="a&amp;b"/>)"
                       R"(<![CDATA[out]]>&#xA;<![CDATA[]]></full>)");
    }
    EXPECT_EQ(doc.substr(doc.size() - 7), "</root>");

    std::string alone;
    { xml_element(alone, "e").attribute("k", "v"); }
    // Without content the element ends in "/>", and no blank precedes it because
    // blank_before_end() was not called.
    EXPECT_EQ(alone, R"(<e k="v"/>)");
}

}  // namespace
}  // namespace runner::report
