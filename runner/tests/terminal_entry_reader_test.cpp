// Reading compiled terminal descriptions, which are untrusted files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <vector>

#include "terminal/entry_reader.hpp"
#include "terminal_test_support.hpp"

namespace {

using runner::terminal::description;
using runner::terminal::parse_entry;
using runner::terminal::read_entry;

// Builds small compiled terminfo entries in memory and checks what the parser makes of them,
// whole, cut short or with bytes overwritten. build() lays out an entry and notes where its string
// offsets and string table begin and end. The tests use those places to aim damage at one field or
// to tell which cuts must fail. parse_entry gets the bytes directly, while the last test writes
// them to a scratch directory and goes through read_entry, where the kind and size of the file
// matter too.
constexpr int legacy_magic = 0432;
constexpr int wide_magic = 01036;

// An entry stores no capability names, so a value is known only by its place in the format's fixed
// order. A wrong index here would put the value under another capability, and the lookups by name
// below would fail.
constexpr std::size_t colors_index = 13;
constexpr std::size_t sgr0_index = 39;
constexpr std::size_t setaf_index = 359;
constexpr std::size_t setab_index = 360;

// Low byte first, as the format requires on any machine. Negative values come out in two's
// complement: -1 becomes FF FF and -2 becomes FE FF.
void put16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The same byte order over four bytes, so 0x1000000 becomes 00 00 00 01. Shifting the unsigned
// copy keeps the sign bit out of the shifts.
void put32(std::string& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A compiled entry laid out as the format prescribes, with its parts' places
// remembered so that tests can damage them.
struct built_entry {
    std::string bytes;
    // Offsets are two bytes wide at both number widths, so the one for string i lies at offsets_at
    // + 2 * i.
    std::size_t offsets_at = 0;  // first string offset
    // String offsets count from here, not from the start of the file.
    std::size_t table_at = 0;
    std::size_t table_end = 0;  // where an extended section would start
};

// The magic decides only how wide the numbers are; counts and offsets stay 16 bits. With
// legacy_magic the offsets start at byte 68 and the table at 792, with wide_magic at 98 and 822.
// The table is 24 bytes long in both.
built_entry build(int magic, std::int32_t colors, const std::string& tail = {}) {
    const std::string names = "test|made-up terminal";
    const std::size_t bools = 3;  // odd, so that the alignment byte is needed
    std::vector<std::int32_t> numbers(colors_index + 2, -1);
    numbers[colors_index] = colors;
    numbers[colors_index + 1] = -2;  // cancelled
    // Slots left empty become offset -1, the mark of an absent string. There is one such slot
    // after setab, so the last string in the table is not the last in the list of offsets.
    std::vector<std::optional<std::string>> strings(setab_index + 2);
    strings[sgr0_index] = "\x1b[m";
    strings[setaf_index] = "\x1b[3%p1%dm";
    strings[setab_index] = "\x1b[4%p1%dm";

    std::string table;
    std::vector<int> offsets;
    for (const auto& s : strings) {
        if (!s) {
            offsets.push_back(-1);
            continue;
        }
        // Must be taken before the text is appended, since it is where the text will start: sgr0
        // gets 0, setaf 4 and setab 14.
        offsets.push_back(static_cast<int>(table.size()));
        table += *s;
        table += '\0';
    }

    built_entry e;
    std::string& out = e.bytes;
    put16(out, magic);
    // The size counts the NUL that ends the names: 21 characters give 22.
    put16(out, static_cast<int>(names.size() + 1));
    put16(out, static_cast<int>(bools));
    put16(out, static_cast<int>(numbers.size()));
    put16(out, static_cast<int>(offsets.size()));
    put16(out, static_cast<int>(table.size()));
    out += names;
    out += '\0';
    out.append(bools, '\1');
    // Numbers must start at an even place. The header, names and flags take 12 + 22 + 3 = 37
    // bytes, so one zero byte moves the numbers to 38.
    if (out.size() % 2 != 0) out += '\0';
    for (const std::int32_t n : numbers) {
        if (magic == wide_magic) {
            put32(out, n);
        } else {
            put16(out, n);
        }
    }
    e.offsets_at = out.size();
    for (const int o : offsets) put16(out, o);
    e.table_at = out.size();
    out += table;
    e.table_end = out.size();
    // The header's counts do not cover the tail, so table_end stays the end of what a reader
    // needs.
    out += tail;
    return e;
}

// An extended section as the format has it: counts, then data we never use.
const std::string extended_tail = [] {
    std::string t;
    for (int v : {1, 0, 1, 2, 8}) put16(t, v);
    // The length is given because the text holds NULs; without it the string would end at the
    // first one.
    t += std::string("\1\0", 2);
    put16(t, 0);
    put16(t, 0);
    t += std::string("XT\0AX\0", 6);
    return t;
}();

TEST(TerminalEntryReader, reads_both_number_widths_and_ignores_an_extended_section) {
    const auto legacy = parse_entry(build(legacy_magic, 256, extended_tail).bytes);
    ASSERT_TRUE(legacy.has_value());
    EXPECT_EQ(legacy->names, "test|made-up terminal");
    EXPECT_EQ(legacy->number("colors"), 256);
    ASSERT_NE(legacy->string("setaf"), nullptr);
    EXPECT_EQ(*legacy->string("setaf"), "\x1b[3%p1%dm");
    EXPECT_EQ(*legacy->string("sgr0"), "\x1b[m");
    EXPECT_EQ(legacy->string("op"), nullptr);  // absent
    EXPECT_EQ(legacy->string("sgr"), nullptr);

    // This count needs more than 16 bits, and its low 16 bits are zero, so a reader that took only
    // two bytes would see 0 colours.
    const auto wide = parse_entry(build(wide_magic, 0x1000000, extended_tail).bytes);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->number("colors"), 0x1000000);
    EXPECT_EQ(*wide->string("setab"), "\x1b[4%p1%dm");

    // Negative numbers stand for absent ones.
    EXPECT_EQ(parse_entry(build(legacy_magic, -1).bytes)->number("colors"), std::nullopt);
    EXPECT_EQ(parse_entry(build(wide_magic, -2).bytes)->number("colors"), std::nullopt);
}

TEST(TerminalEntryReader, a_malformed_entry_gives_no_description) {
    const built_entry good = build(legacy_magic, 8);
    // The undamaged entry has to parse first; otherwise the refusals below would prove nothing
    // about the damage.
    ASSERT_TRUE(parse_entry(good.bytes).has_value());
    // Works on a copy, so each case carries a single fault.
    auto with16 = [&](std::size_t at, int value) {
        std::string b = good.bytes;
        b[at] = static_cast<char>(value & 0xFF);
        b[at + 1] = static_cast<char>((value >> 8) & 0xFF);
        return b;
    };
    const std::string unterminated_names = [&] {
        std::string b = good.bytes;
        // Byte 12 + 21 = 33 is the NUL after the names.
        b[12 + std::string("test|made-up terminal").size()] = 'x';
        return b;
    }();
    const std::string unterminated_table = [&] {
        std::string b = good.bytes;
        // This entry has no tail, so its last byte is the NUL that ends setab, the final string of
        // the table.
        b.back() = 'x';
        return b;
    }();
    // The offset cases aim at sgr0, at byte 68 + 2 * 39 = 146. An offset of 24 equals the table
    // size and so is already one too far. 0xFFFD reads as -3, whereas only -1 (absent) and -2
    // (cancelled) are allowed below zero.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty file", ""},
        {"truncated header", good.bytes.substr(0, 11)},
        {"wrong magic", with16(0, 0433)},
        {"magic in the wrong byte order", with16(0, 0x1A01)},
        {"no names", with16(2, 0)},
        {"negative name size", with16(2, 0xFFFF)},
        {"names without their NUL", unterminated_names},
        {"bool count beyond the file", with16(4, 0x7FFF)},
        {"number count beyond the file", with16(6, 0x7FFF)},
        {"string count beyond the file", with16(8, 0x7FFF)},
        {"table size beyond the file", with16(10, 0x7FFF)},
        {"negative count", with16(8, 0x8000)},
        {"file one byte short", good.bytes.substr(0, good.bytes.size() - 1)},
        {"offset beyond the table", with16(good.offsets_at + 2 * sgr0_index, 0x7000)},
        {"offset at the table's end", with16(good.offsets_at + 2 * sgr0_index,
                                             static_cast<int>(good.table_end - good.table_at))},
        {"offset neither absent nor cancelled", with16(good.offsets_at + 2 * sgr0_index, 0xFFFD)},
        {"last string runs off the table", unterminated_table},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(parse_entry(bytes).has_value()) << what;
    }
}

TEST(TerminalEntryReader, every_cut_before_the_string_table_ends_gives_nothing) {
    const built_entry e = build(wide_magic, 256, extended_tail);
    const auto whole = parse_entry(e.bytes);
    ASSERT_TRUE(whole.has_value());
    for (std::size_t n = 0; n < e.bytes.size(); ++n) {
        const auto cut = parse_entry(std::string_view(e.bytes).substr(0, n));
        // At n == table_end the last NUL is still inside the cut, hence the strict comparison.
        if (n < e.table_end) {
            EXPECT_FALSE(cut.has_value()) << n;
        } else {
            // A cut extended section is not read, so the description stands.
            ASSERT_TRUE(cut.has_value()) << n;
            EXPECT_EQ(cut->strings, whole->strings) << n;
        }
    }
}

TEST(TerminalEntryReader, damaged_bytes_never_yield_strings_from_outside_the_file) {
    const built_entry e = build(legacy_magic, 8, extended_tail);
    for (std::size_t at = 0; at < e.bytes.size(); ++at) {
        for (const unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}) {
            std::string damaged = e.bytes;
            damaged[at] = static_cast<char>(value);
            const auto d = parse_entry(damaged);
            // Refusing a damaged entry is a valid outcome; only descriptions that are returned
            // need checking.
            if (!d) continue;
            for (const auto& [name, text] : d->strings) {
                // Searching with the NUL included demands that the text also ends inside the file,
                // not merely that its characters occur there.
                EXPECT_NE(damaged.find(text + '\0'), std::string::npos)
                    << name << " at byte " << at << " = " << int(value);
            }
        }
    }
}

TEST(TerminalEntryReader, only_a_regular_file_of_sane_size_is_read) {
    terminal_test::scratch_dir dir;
    const auto good = dir.path() / "good";
    std::ofstream(good, std::ios::binary) << build(legacy_magic, 8).bytes;
    EXPECT_TRUE(read_entry(good).has_value());

    EXPECT_FALSE(read_entry(dir.path() / "missing").has_value());
    EXPECT_FALSE(read_entry(dir.path()).has_value());

#ifndef _WIN32  // no named pipes in the file system there
    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that did so
    // would hang the test here.
    EXPECT_FALSE(read_entry(fifo).has_value());  // and does not wait for a writer
#endif

    const auto huge = dir.path() / "huge";
    {
        // The enclosing block closes the stream, so the bytes are on disk before read_entry looks
        // at them.
        std::ofstream out(huge, std::ios::binary);
        out << build(legacy_magic, 8).bytes;
        // The zeros follow a complete entry that would parse by itself, so the refusal can come
        // only from the size, which exceeds the limit by the length of that entry.
        out << std::string(runner::terminal::max_entry_size, '\0');
    }
    EXPECT_FALSE(read_entry(huge).has_value());
}

}  // namespace
