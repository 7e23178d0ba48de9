// How a check shows a value in its failure text: runner::render(value).
//
//   bool                        true, false
//   characters                  'a', '\n', '\''  (quoted, escaped; a char from 0x80 up as '\u{e9}')
//   other integers              42, -1  (signed char and unsigned char as numbers)
//   floating point              the shortest form that reads back to the same value:
//   0.30000000000000004 enumerations                the underlying value: 2 null pointers, nullptr
//   nullptr other pointers              the address: 0x7ffd5a3c strings                     "a\tb"
//   (quoted, escaped; a null const char* is nullptr) runner::bytes               [104, 105, 10] (at
//   most rendered_bytes_limit bytes) std::optional               nullopt, optional(3) std::pair,
//   std::tuple       (1, "a") operator<< or std::formatter   what it writes (ahead of the forms
//   below) ranges, containers          [1, 2, 3]  (at most rendered_elements_limit elements, then
//                               "… N more")
//   anything else               <value of 16 bytes>
//
// Nothing is converted to another type on the way: a value without one of
// these forms shows the placeholder, never another type's text.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__cpp_lib_format)
#include <format>
#endif

namespace runner {

// A byte sequence, rendered in messages as "[1, 2, 3]". A longer sequence than
// rendered_bytes_limit shows its first rendered_bytes_limit bytes, then "…" and
// the count of the bytes left out: "[1, 2, … 3 more bytes]".
using bytes = std::vector<std::uint8_t>;
inline constexpr std::size_t rendered_bytes_limit = 4096;

// The most elements of any other range that a failure text shows.
inline constexpr std::size_t rendered_elements_limit = 32;

std::string render(const bytes& value);

namespace detail {

std::string render_string(std::string_view value);  // quoted, with escapes
// Quoted, with escapes; a narrow character from 0x80 up is a byte, not a character.
std::string render_character(char32_t value, bool narrow);
std::string render_floating(float value);
std::string render_floating(double value);
std::string render_floating(long double value);
std::string render_address(const void* address);
std::string render_placeholder(std::size_t size);
// ", … N more" for `left_out` elements left out of a range.
std::string render_left_out(std::size_t left_out);

template <class T>
inline constexpr bool is_character_v =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_tuple_like : std::false_type {};
template <class A, class B>
struct is_tuple_like<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct is_tuple_like<std::tuple<Ts...>> : std::true_type {};

template <class T>
concept any_streamable = requires(std::ostream& out, const T& value) {
    { out << value } -> std::convertible_to<std::ostream&>;
};

// A reference that converts only to the value itself: an operator<< taking the
// value's own type accepts it, one for a type the value converts to does not
// (that would take two user-defined conversions).
template <class T>
struct as_itself {
    const T& value;
    operator const T&() const { return value; }
};

// Has an operator<< of its own: a class that converts to bool (and so to what
// the stream writes for bool or a number) must show it is streamed as itself.
template <class T>
concept streamable = any_streamable<T> &&
    (!(std::is_class_v<T> && std::is_convertible_v<const T&, bool>) ||
     requires(std::ostream & out, const as_itself<T>& value) { out << value; });

#if defined(__cpp_lib_format)
template <class T>
concept formattable = requires(const T& value) {
    std::format("{}", value);
};
#else
template <class T>
concept formattable = false;
#endif

template <class T>
concept string_like = std::is_convertible_v<const T&, std::string_view>;

}  // namespace detail

template <class T>
std::string render(const T& value);

namespace detail {

template <class Tuple, std::size_t... I>
std::string render_elements(const Tuple& value, std::index_sequence<I...>) {
    std::string out = "(";
    ((out += (I == 0 ? "" : ", "), out += render(std::get<I>(value))), ...);
    return out + ")";
}

template <class Range>
std::string render_range(const Range& value) {
    std::string out = "[";
    std::size_t shown = 0;
    std::size_t left_out = 0;
    for (const auto& element : value) {
        if (shown == rendered_elements_limit) {
            ++left_out;
            continue;
        }
        if (shown != 0) out += ", ";
        out += render(element);
        ++shown;
    }
    if (left_out != 0) out += render_left_out(left_out);
    return out + "]";
}

}  // namespace detail

template <class T>
std::string render(const T& value) {
    using detail::is_character_v;
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (is_character_v<T>) {
        if constexpr (std::is_same_v<T, char>) {
            return detail::render_character(static_cast<unsigned char>(value), true);
        } else {
            return detail::render_character(static_cast<char32_t>(value), false);
        }
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return detail::render_floating(value);
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return "nullptr";
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>) {
        if (value == nullptr) return "nullptr";
        return detail::render_string(value);
    } else if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T>) {
        if (value == nullptr) return "nullptr";
        if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
            return detail::render_address(reinterpret_cast<const void*>(value));
        } else if constexpr (std::is_member_pointer_v<T>) {
            return detail::render_placeholder(sizeof(T));
        } else {
            return detail::render_address(
                const_cast<const void*>(static_cast<const volatile void*>(value)));
        }
    } else if constexpr (detail::string_like<T>) {
        return detail::render_string(std::string_view(value));
    } else if constexpr (detail::is_optional<T>::value) {
        if (!value) return "nullopt";
        return "optional(" + render(*value) + ")";
    } else if constexpr (detail::is_tuple_like<T>::value) {
        return detail::render_elements(value, std::make_index_sequence<std::tuple_size_v<T>>());
    } else if constexpr (std::is_enum_v<T> && !detail::streamable<T> && !detail::formattable<T>) {
        return render(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (detail::streamable<T>) {
        std::ostringstream out;
        out << value;
        return std::move(out).str();
    } else if constexpr (detail::formattable<T>) {
#if defined(__cpp_lib_format)
        return std::format("{}", value);
#endif
    } else if constexpr (std::ranges::input_range<const T>) {
        return detail::render_range(value);
    } else {
        return detail::render_placeholder(sizeof(T));
    }
}

}  // namespace runner
