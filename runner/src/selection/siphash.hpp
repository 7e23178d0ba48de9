// SipHash-1-3: the 64-bit keyed hash behind the shuffled test order.
#pragma once

#include <cstdint>
#include <string_view>

namespace runner::selection {

// The 128-bit key as two 64-bit halves, each read from 8 key bytes least
// significant first: key bytes 00..0f are {0x0706050403020100, 0x0f0e0d0c0b0a0908}.
struct sip_key {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// SipHash with one compression round per 8-byte block and three finalization
// rounds. The shuffle always uses the zero key; other keys serve the hash's own
// tests against reference values.
std::uint64_t siphash13(std::string_view message, sip_key key = {});

}  // namespace runner::selection
