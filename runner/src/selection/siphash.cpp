/*
 * Hashes a byte string into 64 bits. The key is mixed into four state words, the message is fed to
 * them through compress in 8-byte blocks, and the words are folded into one number after the final
 * rounds.
 */
#include "selection/siphash.hpp"

#include <bit>
#include <cstddef>

namespace runner::selection {

namespace {

struct sip_state {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void compress(std::uint64_t block) {
        v3 ^= block;
        round();
        v0 ^= block;
    }
};

// Up to 8 bytes as a little-endian number, whatever the machine's byte order.
std::uint64_t read_le(std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Going through unsigned char keeps bytes from 0x80 up from sign-extending over the higher
        // bits.
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return value;
}

}  // namespace

std::uint64_t siphash13(std::string_view message, sip_key key) {
    sip_state state{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
                    key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
    const std::uint64_t length = message.size();
    while (message.size() >= 8) {
        state.compress(read_le(message.substr(0, 8)));
        message.remove_prefix(8);
    }
    // The last block holds the 0 to 7 leftover bytes with the length's low byte on top, and is fed
    // even when nothing is left over. A 10-byte message leaves 2 bytes here and puts 0x0a in the
    // top byte.
    state.compress(read_le(message) | (length << 56));
    state.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace runner::selection
