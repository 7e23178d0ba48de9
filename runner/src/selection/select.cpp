/*
 * Makes one pass over the registry, dropping a test at the first check it fails and copying the
 * rest into the result. The shard check comes last because it counts the tests that passed all the
 * others.
 */
#include "selection/select.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace runner::selection {

selection select(const test_registry& registry, const settings::run_settings& settings) {
    const auto matches_any = [&](const std::string& name, const std::vector<std::string>& filters) {
        return std::any_of(filters.begin(), filters.end(), [&](const std::string& filter) {
            return settings.exact ? name == filter : name.find(filter) != std::string::npos;
        });
    };

    selection result;
    std::uint64_t position = 0;  // among the tests kept so far, for the shard
    for (const auto& entry : registry) {
        const auto& desc = entry.desc;
        if (!settings.filters.empty() && !matches_any(desc.name, settings.filters)) continue;
        if (matches_any(desc.name, settings.skip)) continue;
        if (settings.exclude_should_panic && desc.expected.what != expected_failure::kind::none) {
            continue;
        }
        if (settings.ignored == settings::ignored_selection::only && !desc.ignore) continue;
        if (const auto& shard = settings.sharding) {
            // The position advances even for tests that belong to other shards. With total 3 and
            // index 1, positions 1, 4 and 7 are kept; total must not be 0.
            if (position++ % shard->total != shard->index) continue;
        }
        test_entry kept = entry;
        // Changes the copy only; the registry's entry keeps its flag.
        if (settings.ignored != settings::ignored_selection::normal) kept.desc.ignore = false;
        result.tests.push_back(std::move(kept));
    }
    // Tests left to other shards count as filtered out too.
    result.filtered_out = registry.size() - result.tests.size();
    return result;
}

}  // namespace runner::selection
