// Reading compiled terminal descriptions.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "terminal/description.hpp"

namespace runner::terminal {

// Entries are never larger than this; a bigger file is not an entry.
inline constexpr std::size_t max_entry_size = 1 << 20;

// Decodes a compiled entry (magic 0432 with 16-bit numbers or 01036 with 32-bit
// numbers). The bytes are untrusted: anything truncated, inconsistent or out of
// bounds gives nothing. An extended section after the string table is ignored.
std::optional<description> parse_entry(std::string_view bytes);

// Reads and decodes the regular file at `path`; nothing when it cannot.
std::optional<description> read_entry(const std::filesystem::path& path);

}  // namespace runner::terminal
