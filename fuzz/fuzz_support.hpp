// What the fuzz targets share: cutting an input into fields, and property checks
// that stop the fuzzer with a message it keeps next to the crashing input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The fuzzer's bytes as they are: a view straight into its buffer, so that a read
// one byte past the end is caught rather than landing on a string's terminator.
inline std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The fields between `separator` bytes; n separators give n + 1 fields.
inline std::vector<std::string_view> split(std::string_view input, char separator) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t end = input.find(separator, at);
        fields.push_back(input.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) return fields;
        at = end + 1;
    }
}

// A broken property is a crash like any other: the fuzzer saves the input.
[[noreturn]] inline void property_failed(const char* property, std::string_view detail = {}) {
    std::fprintf(stderr, "property failed: %s\n", property);
    if (!detail.empty()) {
        std::fprintf(stderr, "  detail: %.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    std::abort();
}

inline void require(bool holds, const char* property, std::string_view detail = {}) {
    if (!holds) property_failed(property, detail);
}

}  // namespace fuzz
