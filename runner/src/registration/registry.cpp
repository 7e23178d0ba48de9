/*
 * Collects the tests that register themselves during static initialisation, hands them out as a
 * sorted copy and joins them to a registry given explicitly. Registration appends to one shared
 * list without a lock, so it must not overlap with another registration or a read. The check for
 * repeated names sorts positions instead of entries, which leaves the registry's own order as it
 * was.
 */
#include "registration/registry.hpp"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "runner/main.hpp"
#include "runner/registration.hpp"

namespace runner {
namespace {

// The tests registered by RUNNER_TEST. Filled while the program's static objects
// are initialised, before main, and only read after; a function's static so that
// it exists before the first registration of any file.
test_registry& self_registered() {
    static test_registry tests;
    return tests;
}

std::string place(const test_description& desc) {
    return desc.source_path + ":" + std::to_string(desc.start_line) + ":" +
           std::to_string(desc.start_col);
}

}  // namespace

namespace detail {

void apply(test_description& desc, const ignored& attribute) {
    desc.ignore = true;
    desc.ignore_message = attribute.reason;
}

void apply(test_description& desc, const expect_failure& attribute) {
    if (attribute.message) {
        desc.expected = {expected_failure::kind::with_message, *attribute.message};
    } else {
        desc.expected = {expected_failure::kind::any, {}};
    }
}

void register_test(test_entry entry) {
    self_registered().push_back(std::move(entry));
}

}  // namespace detail

test_registry registered_tests() {
    test_registry tests = self_registered();
    // The order in which source files initialise their statics is not fixed by the language, so
    // sorting by path, line and name keeps the run order from depending on it.
    std::stable_sort(tests.begin(), tests.end(), [](const test_entry& a, const test_entry& b) {
        return std::tie(a.desc.source_path, a.desc.start_line, a.desc.name) <
               std::tie(b.desc.source_path, b.desc.start_line, b.desc.name);
    });
    return tests;
}

test_description describe(std::string name, source_position where) {
    test_description desc;
    desc.name = std::move(name);
    desc.source_path = where.file;
    desc.start_line = where.line;
    desc.start_col = where.column;
    desc.end_line = where.line;
    desc.end_col = where.column;
    return desc;
}

int main(int argc, char** argv) {
    runner_main(arguments_from(argc, argv), {});
    return exit_success;
}

namespace registration {

// The result refers to one of the two arguments, so both must outlive its use; `combined` is left
// untouched when no test registered itself.
const test_registry& complete_registry(const test_registry& explicit_tests,
                                       test_registry& combined) {
    test_registry registered = registered_tests();
    if (registered.empty()) return explicit_tests;
    combined = explicit_tests;
    // Moving is fine here because `registered` is a local copy; the shared list keeps its entries
    // for later calls.
    combined.insert(combined.end(), std::make_move_iterator(registered.begin()),
                    std::make_move_iterator(registered.end()));
    return combined;
}

std::optional<std::string> duplicate_name(const test_registry& registry) {
    // The positions in name order, equal names in registry order: the first
    // name that stands twice is the one whose second place comes first.
    std::vector<std::size_t> order(registry.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return registry[a].desc.name < registry[b].desc.name;
    });
    std::optional<std::pair<std::size_t, std::size_t>> first_twice;
    // Equal names are now neighbours, so comparing each position with the one before finds every
    // repeat. For the names b, a, b, a the order is 1, 3, 0, 2: the pair (1, 3) is found first,
    // then (0, 2) replaces it because 2 comes before 3, and b is reported.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const std::size_t earlier = order[i - 1];
        const std::size_t later = order[i];
        if (registry[earlier].desc.name != registry[later].desc.name) continue;
        // Passes over third and later copies: a name at 0, 2 and 5 counts only as the pair (0, 2).
        if (i >= 2 && registry[order[i - 2]].desc.name == registry[later].desc.name) continue;
        if (!first_twice || later < first_twice->second) first_twice = {earlier, later};
    }
    if (!first_twice) return std::nullopt;
    const test_description& at = registry[first_twice->first].desc;
    const test_description& again = registry[first_twice->second].desc;
    return "test `" + again.name + "` is registered twice: at " + place(at) + " and at " +
           place(again);
}

}  // namespace registration
}  // namespace runner
