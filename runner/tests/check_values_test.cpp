// The values in failure texts: runner::render for every kind of value, and the
// failure texts of the value checks.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "runner/check.hpp"

namespace {

// The enum has no operator<<, so its row expects the underlying number. The negative enumerator
// checks the sign: red must print as -2, which would come out as 65534 through an unsigned 16-bit
// type.
enum class colour : std::int16_t { red = -2, green = 5 };

struct point {
    int x = 0;
    int y = 0;
    bool operator==(const point&) const = default;
};
// It stands in the same namespace as point so that argument-dependent lookup finds it from code in
// another namespace.
std::ostream& operator<<(std::ostream& out, const point& p) {
    return out << "point{" << p.x << ", " << p.y << "}";
}

// No printer of its own: before, such values were shown through a conversion.
struct opaque {
    // The expected texts name a size of 16 bytes: 4 + 4 + 8, without padding, because the two
    // 32-bit members fill the eight bytes before c. Adding or reordering members can change the
    // size, and with it the expected texts in two tables.
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int64_t c = 0;
    bool operator==(const opaque&) const = default;
};
struct handle {
    int id = 0;
    // Being implicit, this lets `out << handle{3}` compile through bool and print 1. The table
    // expects the size text instead, so a printer that merely asks whether streaming compiles
    // would fail that row.
    operator bool() const { return id != 0; }  // NOLINT: the conversion under test
};

struct kind_case {
    const char* kind;
    std::string printed;
    std::string expected;
};

// Runs the body and turns its outcome into a value: the text when a runner check throws, nullopt
// when the body returns normally. Another exception type is not caught here and goes on to the
// calling test. The parameter is a plain function pointer, so the lambdas in the tables can have
// no captures.
std::optional<std::string> failure_of(void (*body)()) {
    try {
        body();
    } catch (const runner::test_failure& failure) {
        return failure.message();
    }
    return std::nullopt;
}

// Builds the expected pointer text without runner::render, so that the two can disagree. It goes
// through an integer because the form of %p is up to the C library.
std::string address_of(const void* p) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    return "0x" + std::string(digits);
}

TEST(CheckValues, EveryKindOfValuePrintsInItsOwnForm) {
    int target = 7;
    // Typed null pointers pick the handling for const int* and const char*; a literal nullptr has
    // its own type and its own row.
    const int* null_int = nullptr;
    const char* null_text = nullptr;
    std::vector<int> forty(40);
    for (int i = 0; i < 40; ++i) forty[static_cast<std::size_t>(i)] = i;
    // Holds the 32 elements that a long range shows and is left open at the end: for 40 elements
    // the row appends the count of the rest, 40 - 32 = 8, and the closing bracket.
    std::string first_32 = "[";
    for (int i = 0; i < 32; ++i) first_32 += (i == 0 ? "" : ", ") + std::to_string(i);
    // The rows set neighbours apart: the two byte-sized integer types print as numbers but char as
    // a quoted character; the lone byte 0xe9 is escaped, while the code point U+00E9 prints as
    // itself. 0.1f must print as 0.1, the shortest text for a float; widened to double first, it
    // would give 0.10000000149011612.
    const kind_case cases[] = {
        {"int", runner::render(42), "42"},
        {"negative long", runner::render(-9000000000L), "-9000000000"},
        {"unsigned char is a number", runner::render(static_cast<unsigned char>(200)), "200"},
        {"int8_t is a number", runner::render(static_cast<std::int8_t>(-5)), "-5"},
        {"bool", runner::render(true), "true"},
        {"char", runner::render('a'), "'a'"},
        {"char newline", runner::render('\n'), "'\\n'"},
        {"char quote", runner::render('\''), "'\\''"},
        {"char control", runner::render('\x01'), "'\\u{1}'"},
        {"char byte 0xe9", runner::render(static_cast<char>(0xe9)), "'\\u{e9}'"},
        {"char32_t", runner::render(U'\u00e9'), "'\u00e9'"},
        {"double sum", runner::render(0.1 + 0.2), "0.30000000000000004"},
        {"double", runner::render(0.3), "0.3"},
        {"double large", runner::render(1e100), "1e+100"},
        {"float", runner::render(0.1f), "0.1"},
        {"infinity", runner::render(std::numeric_limits<double>::infinity()), "inf"},
        {"C string", runner::render("a\"b\t"), "\"a\\\"b\\t\""},
        {"std::string", runner::render(std::string("x\\y\n")), "\"x\\\\y\\n\""},
        {"string_view", runner::render(std::string_view("rook")), "\"rook\""},
        {"null C string", runner::render(null_text), "nullptr"},
        {"nullptr", runner::render(nullptr), "nullptr"},
        {"null pointer", runner::render(null_int), "nullptr"},
        {"pointer", runner::render(&target), address_of(&target)},
        {"empty optional", runner::render(std::optional<int>()), "nullopt"},
        {"optional", runner::render(std::optional<std::string>("a")), "optional(\"a\")"},
        {"pair", runner::render(std::pair<int, std::string>(1, "a")), "(1, \"a\")"},
        {"tuple", runner::render(std::tuple<int, double, char>(1, 2.5, 'c')), "(1, 2.5, 'c')"},
        {"empty tuple", runner::render(std::tuple<>()), "()"},
        {"vector", runner::render(std::vector<int>{1, 2, 3}), "[1, 2, 3]"},
        {"empty vector", runner::render(std::vector<int>()), "[]"},
        {"nested", runner::render(std::vector<std::vector<int>>{{1}, {}}), "[[1], []]"},
        {"map", runner::render(std::map<int, std::string>{{1, "a"}, {2, "b"}}),
         "[(1, \"a\"), (2, \"b\")]"},
        {"long range", runner::render(forty), first_32 + ", \u2026 8 more]"},
        {"array", runner::render(std::vector<double>{0.5, -0.25}), "[0.5, -0.25]"},
        {"bytes", runner::render(runner::bytes{104, 105, 10}), "[104, 105, 10]"},
        {"enum", runner::render(colour::red), "-2"},
        {"streamable", runner::render(point{1, 2}), "point{1, 2}"},
        {"no printer", runner::render(opaque{}), "<value of 16 bytes>"},
        {"converts to bool", runner::render(handle{3}),
         "<value of " + std::to_string(sizeof(handle)) + " bytes>"},
    };
    for (const kind_case& c : cases) EXPECT_EQ(c.printed, c.expected) << c.kind;
}

TEST(CheckValues, FloatingPointReadsBackToTheSameValue) {
    // These are hard cases for a short exact form: a sum that needs 17 digits, a repeating
    // fraction, the smallest subnormal, the largest finite double and negative zero.
    const double values[] = {0.1 + 0.2, 1.0 / 3.0,    5e-324, 1.7976931348623157e308,
                             -0.0,      123456789.125};
    for (const double value : values) {
        const std::string text = runner::render(value);
        double read = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
        EXPECT_EQ(error, std::errc()) << text;
        EXPECT_EQ(end, text.data() + text.size()) << text;
        // -0.0 == 0.0 holds, so the value comparison alone would accept a lost minus sign.
        EXPECT_EQ(std::signbit(read), std::signbit(value)) << text;
        EXPECT_EQ(read, value) << text;
    }
}

TEST(CheckValues, EachCheckShowsBothValuesOnFailure) {
    // An empty second member means that the loop checks the fact of a failure but not its text.
    // The NaN row fails despite its tolerance of 1, because comparing with NaN gives false. In the
    // last row the inner check's failure passes through assert_throws with its text unchanged,
    // instead of being reported as the wrong exception type.
    const std::pair<void (*)(), std::optional<std::string>> cases[] = {
        {[] { runner::assert_eq(0.1 + 0.2, 0.3); },
         "assertion `left == right` failed\n  left: 0.30000000000000004\n right: 0.3"},
        {[] {
             // Two named locals give two different addresses. The row must stay second, because
             // the checks after the loop fetch it as cases[1].
             const int a = 1;
             const int b = 2;
             runner::assert_eq(&a, &b);
         },
         std::nullopt /* shape checked below */},
        {[] { runner::assert_ne(std::string("a"), std::string("a"), "names differ"); },
         "assertion `left != right` failed: names differ\n  left: \"a\"\n right: \"a\""},
        {[] { runner::assert_lt(3, 2); }, "assertion `left < right` failed\n  left: 3\n right: 2"},
        {[] { runner::assert_le(3, 2); }, "assertion `left <= right` failed\n  left: 3\n right: 2"},
        {[] { runner::assert_gt(2, 3); }, "assertion `left > right` failed\n  left: 2\n right: 3"},
        {[] { runner::assert_ge(2.5, 3.0); },
         "assertion `left >= right` failed\n  left: 2.5\n right: 3"},
        {[] {
             runner::assert_eq(point{1, 2}, point{1, 3});
         },
         "assertion `left == right` failed\n  left: point{1, 2}\n right: point{1, 3}"},
        {[] {
             // Equality sees a = 0 against a = 1, but both sides print the same size text, so the
             // message cannot show which member differs.
             runner::assert_eq(opaque{}, opaque{1, 0, 0});
         },
         "assertion `left == right` failed\n  left: <value of 16 bytes>\n right: <value of 16 "
         "bytes>"},
        {[] { runner::assert_near(0.1 + 0.2, 0.31, 0.001); },
         "assertion `|left - right| <= tolerance` failed\n     left: 0.30000000000000004\n"
         "    right: 0.31\ntolerance: 0.001"},
        {[] { runner::assert_near(1.0, std::nan(""), 1.0); },
         "assertion `|left - right| <= tolerance` failed\n     left: 1\n    right: nan\n"
         "tolerance: 1"},
        {[] { runner::assert_throws<std::invalid_argument>([] {}); },
         "assertion failed: expected an exception of type std::invalid_argument, none was "
         "thrown"},
        {[] {
             runner::assert_throws<std::invalid_argument>([] { throw std::runtime_error("boom"); });
         },
         "assertion failed: expected an exception of type std::invalid_argument, got "
         "std::runtime_error: boom"},
        {[] { runner::assert_throws<std::invalid_argument>([] { throw 7; }); },
         "assertion failed: expected an exception of type std::invalid_argument, got int: "
         "unknown exception"},
        {[] { runner::assert_throws<std::logic_error>([] { runner::fail("inner check"); }); },
         "inner check"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto failure = failure_of(cases[i].first);
        // ASSERT leaves the test here, so the dereference below never meets an empty optional.
        ASSERT_TRUE(failure.has_value()) << "case " << i;
        if (cases[i].second) {
            EXPECT_EQ(*failure, *cases[i].second) << "case " << i;
        }
    }
    // Two pointers show two addresses, not `true`.
    const auto pointers = failure_of(cases[1].first);
    // The addresses can change from run to run, so just the label and the 0x prefix are looked
    // for.
    EXPECT_NE(pointers->find("  left: 0x"), std::string::npos) << *pointers;
    EXPECT_EQ(pointers->find("true"), std::string::npos) << *pointers;
}

TEST(CheckValues, PassingChecksDoNotFail) {
    // Boundary cases are included: equal operands pass assert_le and assert_ge, and a thrown
    // std::invalid_argument satisfies assert_throws<std::logic_error> because it derives from that
    // class. 0.1 + 0.2 misses 0.3 by about 5.6e-17, well inside 1e-12.
    void (*const passing[])() = {
        [] { runner::assert_eq(0.5 + 0.25, 0.75); },
        [] { runner::assert_ne(1, 2); },
        [] { runner::assert_lt(1, 2); },
        [] { runner::assert_le(2, 2); },
        [] { runner::assert_gt(std::string("b"), std::string("a")); },
        [] { runner::assert_ge(2u, 2u); },
        [] { runner::assert_near(0.1 + 0.2, 0.3, 1e-12); },
        [] { runner::assert_throws<std::logic_error>([] { throw std::invalid_argument("x"); }); },
        [] { runner::assert_throws<int>([] { throw 3; }); },
    };
    for (std::size_t i = 0; i < std::size(passing); ++i) {
        EXPECT_EQ(failure_of(passing[i]), std::nullopt) << "case " << i;
    }
}

}  // namespace
