/*
 * Turns a compiled terminfo file into a description. read_entry takes in a regular file of limited
 * size and hands its bytes to parse_entry, which works out from the header's counts where each
 * section starts, checks that they all fit, and then copies out the capabilities listed in
 * capabilities.hpp. A failed check rejects the whole entry, so the caller gets a finished
 * description or nothing.
 */
#include "terminal/entry_reader.hpp"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "terminal/capabilities.hpp"

namespace runner::terminal {

namespace {

constexpr int legacy_magic = 0432;     // numbers are 16-bit
constexpr int extended_magic = 01036;  // numbers are 32-bit
constexpr std::size_t header_size = 12;

constexpr std::int32_t absent = -1;
constexpr std::int32_t cancelled = -2;

// Little-endian fields; the caller has checked the bounds.
std::int32_t read_i16(std::string_view bytes, std::size_t at) {
    // Going through unsigned char keeps a byte such as 0xFE from being sign-extended over the
    // other half; only the last cast brings the sign back, so the bytes FE FF read as -2.
    const auto lo = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]));
    const auto hi = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at + 1]));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

std::int32_t read_i32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return static_cast<std::int32_t>(v);
}

}  // namespace

std::optional<description> parse_entry(std::string_view bytes) {
    if (bytes.size() < header_size) return std::nullopt;
    const std::int32_t magic = read_i16(bytes, 0);
    std::size_t number_size = 0;
    if (magic == legacy_magic) {
        number_size = 2;
    } else if (magic == extended_magic) {
        number_size = 4;
    } else {
        return std::nullopt;
    }
    const std::int32_t name_size = read_i16(bytes, 2);
    const std::int32_t bool_count = read_i16(bytes, 4);
    const std::int32_t number_count = read_i16(bytes, 6);
    const std::int32_t string_count = read_i16(bytes, 8);
    const std::int32_t table_size = read_i16(bytes, 10);
    // The names need at least their NUL, so their size cannot be zero; the other sections may be
    // empty. The signs must be checked before the casts to size_t, which would turn -1 into a huge
    // size.
    if (name_size <= 0 || bool_count < 0 || number_count < 0 || string_count < 0 ||
        table_size < 0) {
        return std::nullopt;
    }

    // Each count is below 2^15, so none of these sums can overflow.
    const std::size_t names_at = header_size;
    std::size_t numbers_at =
        names_at + static_cast<std::size_t>(name_size) + static_cast<std::size_t>(bool_count);
    // With 7 name bytes and 2 booleans the sum is 21, so numbers start at 22; three 16-bit numbers
    // put the offsets at 28, and ten strings put the table at 48.
    numbers_at += numbers_at % 2;  // numbers start on an even offset
    const std::size_t offsets_at =
        numbers_at + static_cast<std::size_t>(number_count) * number_size;
    const std::size_t table_at = offsets_at + static_cast<std::size_t>(string_count) * 2;
    const std::size_t table_end = table_at + static_cast<std::size_t>(table_size);
    // This one check covers the later reads of numbers, offsets and table bytes, since each
    // section ends at or before table_end.
    if (table_end > bytes.size()) return std::nullopt;

    description d;
    const std::string_view name_field = bytes.substr(names_at, static_cast<std::size_t>(name_size));
    const std::size_t name_end = name_field.find('\0');
    if (name_end == std::string_view::npos) return std::nullopt;
    d.names = std::string(name_field.substr(0, name_end));

    const std::string_view table = bytes.substr(table_at, static_cast<std::size_t>(table_size));
    // Every string must lie inside the table, ended by a NUL there; a single
    // bad offset means the entry cannot be trusted at all.
    std::vector<std::string_view> strings(static_cast<std::size_t>(string_count));
    std::vector<bool> present(strings.size(), false);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const std::int32_t offset = read_i16(bytes, offsets_at + 2 * i);
        if (offset == absent || offset == cancelled) continue;
        if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return std::nullopt;
        const std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
        if (end == std::string_view::npos) return std::nullopt;
        strings[i] =
            table.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset));
        // An empty string is a valid value, so presence is kept apart from the text.
        present[i] = true;
    }

    for (const capability_position& cap : number_capabilities) {
        // An entry may stop before this position; the capability is then absent and the entry
        // still good.
        if (cap.index >= static_cast<std::size_t>(number_count)) continue;
        const std::size_t at = numbers_at + cap.index * number_size;
        const std::int32_t value = number_size == 2 ? read_i16(bytes, at) : read_i32(bytes, at);
        // Negative numbers mark absent and cancelled capabilities.
        if (value >= 0) d.numbers.emplace(cap.name, value);
    }
    for (const capability_position& cap : string_capabilities) {
        if (cap.index >= strings.size() || !present[cap.index]) continue;
        d.strings.emplace(cap.name, std::string(strings[cap.index]));
    }
    return d;
}

std::optional<description> read_entry(const std::filesystem::path& path) {
    std::error_code error;
    // Checked before opening, so a directory, pipe or device is turned away unread.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > max_entry_size) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // One byte more than expected, so that a file that grew is noticed.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Asking for one byte too many normally sets eofbit and failbit, so only badbit is taken as a
    // failed read.
    if (file.bad()) return std::nullopt;
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got > size) return std::nullopt;
    // A file that shrank is cut to what was read, and parse_entry's bounds check judges the rest.
    bytes.resize(got);
    return parse_entry(bytes);
}

}  // namespace runner::terminal
