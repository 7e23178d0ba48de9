// The shuffled dispatch order: a function of the seed and the selected names only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/test.hpp"
#include "selection/siphash.hpp"

namespace runner::selection {

// The positions of `names` in shuffled order: element k is the index of the name
// that goes to place k. The names enter one hash that ties the order to the whole
// selection; each step then draws from the seed's running hash state.
std::vector<std::size_t> shuffled_positions(const std::vector<std::string>& names,
                                            std::uint64_t seed);

// Reorders `items` by the shuffle of their names (`name_of(item)` gives each
// name; it is copied, so it may be a temporary), so the same seed and the same
// selected names always give the same order.
template <class Item, class NameOf>
void shuffle(std::vector<Item>& items, std::uint64_t seed, NameOf name_of) {
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const auto& item : items) names.emplace_back(name_of(item));
    const auto positions = shuffled_positions(names, seed);
    std::vector<Item> shuffled;
    shuffled.reserve(items.size());
    for (const auto position : positions) shuffled.push_back(std::move(items[position]));
    items = std::move(shuffled);
}

inline void shuffle(std::vector<test_entry>& tests, std::uint64_t seed) {
    shuffle(tests, seed,
            [](const test_entry& entry) -> std::string_view { return entry.desc.name; });
}

}  // namespace runner::selection
