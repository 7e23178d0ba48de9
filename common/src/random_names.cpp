#include "common/random_names.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace common {
namespace {

constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

// The system's random device is asked once a process: asking it costs a query
// of the processor's features each time, which a virtual machine makes slow.
// Each source is seeded from those words and from how many sources the process
// made before it, so that no two sources of a process give the same names.
const std::array<std::uint32_t, 2>& process_words() {
    static const std::array<std::uint32_t, 2> words = [] {
        std::random_device device;
        return std::array<std::uint32_t, 2>{device(), device()};
    }();
    return words;
}

std::atomic<std::uint32_t> sources_made{0};

}  // namespace

random_names::random_names() {
    const auto& words = process_words();
    std::seed_seq seed{words[0], words[1], sources_made.fetch_add(1, std::memory_order_relaxed)};
    engine_.seed(seed);
}

std::string random_names::next(std::size_t length) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string name;
    name.reserve(length);
    for (std::size_t i = 0; i < length; ++i) name += alphabet[pick(engine_)];
    return name;
}

}  // namespace common
