// The runner's one conversion between UTF-8 and UTF-16, for the system's wide
// calls on Windows. Plain code on the bytes and the code units, so it is the
// same, and tested, on every system.
//
// UTF-16 is held in wchar_t, as the wide calls take it: 16 bits on Windows;
// where wchar_t is wider, each element still holds one 16-bit code unit.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The UTF-16 code units of `utf8`. Each ill-formed sequence (its maximal
// subpart, as decode_utf8 finds it) becomes one U+FFFD.
std::wstring utf16_of(std::string_view utf8);

// The UTF-8 bytes of `utf16`. A surrogate without its partner is encoded as if
// it were a character: three bytes that no UTF-8 decoder accepts, so that text
// which was not valid UTF-16 is not taken for valid UTF-8.
std::string utf8_of(std::wstring_view utf16);

}  // namespace common
