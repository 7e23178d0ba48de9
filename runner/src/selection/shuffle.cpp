/*
 * Computes a permutation with a forward Fisher-Yates shuffle whose draws come from chained SipHash
 * values. The byte layout of both hashed messages determines the order for a seed, so it must stay
 * as it is for seeds to be repeatable.
 */
#include "selection/shuffle.hpp"

#include <numeric>
#include <string>

namespace runner::selection {

namespace {

// Numbers enter hashed messages as 8 bytes, least significant first.
void append_u64(std::string& message, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) message.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::vector<std::size_t> shuffled_positions(const std::vector<std::string>& names,
                                            std::uint64_t seed) {
    const std::uint64_t n = names.size();
    std::string message;
    append_u64(message, n);
    for (const auto& name : names) {
        append_u64(message, 2);
        message.append(name);
        message.push_back(static_cast<char>(0xff));
        append_u64(message, 0);
    }
    const std::uint64_t names_hash = siphash13(message);

    std::vector<std::size_t> positions(names.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::uint64_t state = seed;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::string step;
        append_u64(step, state);
        append_u64(step, names_hash);
        state = siphash13(step);
        // Picks among the places not yet settled: with n = 5 and i = 2, a state that leaves
        // remainder 1 modulo 3 gives j = 3. The divisor is at least 1 because i < n.
        const std::uint64_t j = i + state % (n - i);
        std::swap(positions[i], positions[j]);
    }
    return positions;
}

}  // namespace runner::selection
