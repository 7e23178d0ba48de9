// The one UTF-8 decoder and what is built on it: validation and lossy decoding.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "runner/text.hpp"

namespace runner {
namespace {

TEST(Utf8Decoder, DecodesWellFormedSequencesOfEveryLength) {
    const struct {
        std::string_view bytes;
        char32_t code_point;
    } cases[] = {
        {"A", U'A'},
        {"\x7F", 0x7F},
        {"\xC2\x80", 0x80},
        {"\xC3\xA9", 0xE9},
        {"\xDF\xBF", 0x7FF},
        {"\xE0\xA0\x80", 0x800},
        {"\xED\x9F\xBF", 0xD7FF},
        {"\xEE\x80\x80", 0xE000},
        {"\xEF\xBF\xBD", 0xFFFD},
        {"\xF0\x90\x80\x80", 0x10000},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF},
    };
    for (const auto& c : cases) {
        const common::utf8_sequence sequence = common::decode_utf8(c.bytes, 0);
        EXPECT_EQ(sequence.length, c.bytes.size()) << testing::PrintToString(c.bytes);
        EXPECT_EQ(sequence.code_point, std::optional<char32_t>(c.code_point))
            << testing::PrintToString(c.bytes);
    }
}

// The length of an ill-formed sequence is its maximal subpart: the bytes that
// could still have begun a well-formed one.
TEST(Utf8Decoder, IllFormedSequencesTakeTheirMaximalSubpart) {
    const struct {
        std::string_view bytes;
        std::size_t length;
    } cases[] = {
        {"\x80", 1},      // a continuation byte alone
        {"\xC0\xAF", 1},  // C0 and C1 only ever start overlong forms
        {"\xC1\xBF", 1},
        {"\xC3", 1},  // cut short
        {"\xC3(", 1},
        {"\xE0\x9F\x80", 1},  // overlong three-byte form
        {"\xE2\x82", 2},      // cut short after a good second byte
        {"\xE2\x82(", 2},
        {"\xED\xA0\x80", 1},      // a surrogate
        {"\xF0\x8F\xBF\xBF", 1},  // overlong four-byte form
        {"\xF0\x9F\x98", 3},
        {"\xF4\x90\x80\x80", 1},  // above U+10FFFF
        {"\xF5\x80\x80\x80", 1},  // F5 to F7 would only encode above U+10FFFF
        {"\xF6\x80\x80\x80", 1},
        {"\xF7\xBF\xBF\xBF", 1},
        {"\xF8\x88\x80\x80\x80", 1},  // five- and six-byte forms are gone
        {"\xFF", 1},
    };
    for (const auto& c : cases) {
        const common::utf8_sequence sequence = common::decode_utf8(c.bytes, 0);
        EXPECT_EQ(sequence.length, c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(sequence.code_point, std::nullopt) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8Decoder, DecodesFromTheGivenPosition) {
    const std::string_view text = "a\xC3\xA9z";
    EXPECT_EQ(common::decode_utf8(text, 1).code_point, std::optional<char32_t>(0xE9));
    EXPECT_EQ(common::decode_utf8(text, 1).length, 2u);
    EXPECT_EQ(common::decode_utf8(text, 3).code_point, std::optional<char32_t>(U'z'));
    // A sequence cut short by the end of the text, not by a bad byte.
    EXPECT_EQ(common::decode_utf8("ab\xF0\x9F", 2).length, 2u);
}

TEST(Utf8Text, ValidityAndLossyDecodingAgreeWithTheDecoder) {
    const struct {
        std::string_view bytes;
        bool valid;
        std::string_view lossy;
    } cases[] = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"caf\xC3\xA9", true, "caf\xC3\xA9"},
        {"a\xF5z", false, "a\xEF\xBF\xBDz"},
        {"a\xF0\x9F\x98z", false, "a\xEF\xBF\xBDz"},  // one maximal subpart, one U+FFFD
        {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // each byte its own
        {"\xC3", false, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
        EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << testing::PrintToString(c.bytes);
    }
}

}  // namespace
}  // namespace runner
