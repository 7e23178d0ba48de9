// The one conversion between UTF-8 and UTF-16 that the runner's wide calls on
// Windows go through.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/utf16.hpp"

namespace common {
namespace {

// Code units written out one by one: a wide literal would hold a character
// above U+FFFF as one element where wchar_t has 32 bits.
std::wstring units(std::initializer_list<unsigned> list) {
    std::wstring out;
    for (const unsigned unit : list) out += static_cast<wchar_t>(unit);
    return out;
}

TEST(Utf16Conversion, WellFormedTextConvertsBothWaysUnchanged) {
    const struct {
        std::string_view utf8;
        std::wstring utf16;
    } cases[] = {
        {"", units({})},
        {"plain ascii\n", units({'p', 'l', 'a', 'i', 'n', ' ', 'a', 's', 'c', 'i', 'i', '\n'})},
        {"\xC3\xA9", units({0xE9})},                    // 2 bytes
        {"\xDF\xBF", units({0x7FF})},                   // last of 2 bytes
        {"\xE0\xA0\x80", units({0x800})},               // first of 3 bytes
        {"\xE2\x82\xAC", units({0x20AC})},              // 3 bytes
        {"\xEF\xBF\xBD", units({0xFFFD})},              // the replacement character itself
        {"\xF0\x90\x80\x80", units({0xD800, 0xDC00})},  // first of 4 bytes: a pair
        {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        {"\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF})},  // U+10FFFF
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", units({'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 'z'})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16_of(c.utf8), c.utf16) << testing::PrintToString(c.utf8);
        EXPECT_EQ(utf8_of(c.utf16), c.utf8) << testing::PrintToString(c.utf8);
    }
}

// Each maximal subpart of an ill-formed sequence is one U+FFFD, as in the
// runner's lossy decoding; what follows it is converted as it stands.
TEST(Utf16Conversion, IllFormedUtf8BecomesOneReplacementPerMaximalSubpart) {
    const struct {
        std::string_view utf8;
        std::wstring utf16;
    } cases[] = {
        {"\x80", units({0xFFFD})},  // a continuation byte alone
        {"a\xFF"
         "b",
         units({'a', 0xFFFD, 'b'})},                        // never a lead byte
        {"\xC0\xAF", units({0xFFFD, 0xFFFD})},              // overlong: C0 starts nothing
        {"\xC3", units({0xFFFD})},                          // cut short at the end
        {"\xE2\x82(", units({0xFFFD, '('})},                // cut short after two good bytes
        {"\xED\xA0\x80", units({0xFFFD, 0xFFFD, 0xFFFD})},  // an encoded surrogate
        {"\xF0\x9F\x98", units({0xFFFD})},
        {"\xF4\x90\x80\x80", units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},  // above U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16_of(c.utf8), c.utf16) << testing::PrintToString(c.utf8);
    }
}

// A surrogate without its partner keeps its own three bytes, which no UTF-8
// decoder accepts: a command line that is not valid UTF-16 stays recognisably
// invalid instead of turning into a valid replacement character.
TEST(Utf16Conversion, UnpairedSurrogatesBecomeThreeBytesThatAreNotUtf8) {
    const struct {
        std::wstring utf16;
        std::string_view utf8;
    } cases[] = {
        {units({0xD800}), "\xED\xA0\x80"},  // high, at the end
        {units({0xDC00, 'a'}),
         "\xED\xB0\x80"
         "a"},  // low, alone
        {units({0xD83D, 'a'}),
         "\xED\xA0\xBD"
         "a"},                                                  // high, followed by no low one
        {units({0xDE00, 0xD83D}), "\xED\xB8\x80\xED\xA0\xBD"},  // the pair's halves swapped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_of(c.utf16), c.utf8) << testing::PrintToString(std::string(c.utf8));
    }
}

}  // namespace
}  // namespace common
