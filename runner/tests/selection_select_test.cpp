// Selection of tests by filters, skip filters, expected failures and the ignored flag.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "selection/select.hpp"

namespace {

using runner::expected_failure;
using runner::test_entry;
using runner::test_registry;
using runner::settings::ignored_selection;
using runner::settings::run_settings;

// Builds an entry without registering it anywhere. The message is filled in just for with_message,
// so a test can see whether it survives selection.
test_entry entry(std::string name, bool ignore = false,
                 expected_failure::kind expected = expected_failure::kind::none) {
    test_entry e;
    e.desc.name = std::move(name);
    e.desc.ignore = ignore;
    e.desc.expected.what = expected;
    if (expected == expected_failure::kind::with_message) e.desc.expected.message = "boom";
    e.run = [] { return runner::test_result(); };
    return e;
}

// Order and names both matter. The copy test below reads positions 3 (beta_ignored) and 5
// (panics_with), and the names overlap on purpose: "alpha" is also part of alpha_beta, and "beta"
// is found in three names. A new entry changes the expected lists of several cases.
const test_registry registry = {
    entry("alpha"),
    entry("alpha_beta"),
    entry("beta"),
    entry("beta_ignored", true),
    entry("panics_any", false, expected_failure::kind::any),
    entry("panics_with", false, expected_failure::kind::with_message),
};

// A selected test: its name and the ignore flag that the run sees.
using kept = std::pair<std::string, bool>;

struct selection_case {
    std::string what;
    // Applied to freshly constructed settings, so a case states just what differs from the
    // defaults.
    std::function<void(run_settings&)> change;
    std::vector<kept> expected;
};

TEST(SelectionSelect, keeps_matching_tests_in_registry_order_and_counts_the_rest) {
    // With default settings an ignored test is still selected and keeps its flag; it is not
    // counted as filtered out.
    const std::vector<kept> everything = {{"alpha", false},      {"alpha_beta", false},
                                          {"beta", false},       {"beta_ignored", true},
                                          {"panics_any", false}, {"panics_with", false}};
    const std::vector<selection_case> cases = {
        {"no filter keeps all", [](run_settings&) {}, everything},
        {"an empty filter is a substring of every name", [](run_settings& s) { s.filters = {""}; },
         everything},
        {"substring",
         [](run_settings& s) { s.filters = {"alpha"}; },
         {{"alpha", false}, {"alpha_beta", false}}},
        {"exact",
         [](run_settings& s) {
             s.filters = {"alpha"};
             s.exact = true;
         },
         {{"alpha", false}}},
        {"case matters", [](run_settings& s) { s.filters = {"ALPHA"}; }, {}},
        {"any filter matches, order from the registry",
         [](run_settings& s) {
             // The filters are given in the opposite order to the registry, and the result must
             // not follow them. alpha_beta is kept as well, because it contains "beta".
             s.filters = {"panics_any", "beta"};
         },
         {{"alpha_beta", false}, {"beta", false}, {"beta_ignored", true}, {"panics_any", false}}},
        {"skip by substring",
         [](run_settings& s) {
             s.skip = {"alpha", "with"};
         },
         {{"beta", false}, {"beta_ignored", true}, {"panics_any", false}}},
        {"skip exactly",
         [](run_settings& s) {
             // Exact matching governs skips as it does filters: "alpha" removes alpha but not
             // alpha_beta, and "panics" removes nothing because no test has that full name.
             s.skip = {"alpha", "panics"};
             s.exact = true;
         },
         {{"alpha_beta", false},
          {"beta", false},
          {"beta_ignored", true},
          {"panics_any", false},
          {"panics_with", false}}},
        {"filters then skips",
         [](run_settings& s) {
             // The filter keeps three tests, then the skip takes beta_ignored away, leaving two
             // selected and four counted as filtered out.
             s.filters = {"beta"};
             s.skip = {"ignored"};
         },
         {{"alpha_beta", false}, {"beta", false}}},
        {"exclude tests that expect a failure",
         [](run_settings& s) { s.exclude_should_panic = true; },
         {{"alpha", false}, {"alpha_beta", false}, {"beta", false}, {"beta_ignored", true}}},
        {"include ignored clears the flag",
         [](run_settings& s) { s.ignored = ignored_selection::include; },
         {{"alpha", false},
          {"alpha_beta", false},
          {"beta", false},
          {"beta_ignored", false},
          {"panics_any", false},
          {"panics_with", false}}},
        {"only ignored keeps them, flag cleared",
         [](run_settings& s) { s.ignored = ignored_selection::only; },
         {{"beta_ignored", false}}},
        {"only ignored after the filters",
         [](run_settings& s) {
             // Both conditions must hold. The filter matches alpha and alpha_beta, neither of
             // which is ignored, so nothing is selected and all six are counted.
             s.ignored = ignored_selection::only;
             s.filters = {"alpha"};
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_settings settings;
        c.change(settings);
        const auto result = runner::selection::select(registry, settings);
        std::vector<kept> actual;
        // Copies out the flag along with the name, since include and only must clear it while the
        // other cases leave it alone.
        for (const auto& test : result.tests) actual.emplace_back(test.desc.name, test.desc.ignore);
        EXPECT_EQ(actual, c.expected);
        // Whatever is not selected has to be counted, whichever setting removed it: "exact" keeps
        // one of six tests, so five are expected here.
        EXPECT_EQ(result.filtered_out, registry.size() - c.expected.size());
    }
}

TEST(SelectionSelect, selected_tests_are_copies_that_leave_the_registry_alone) {
    run_settings settings;
    // This setting clears the ignore flag in the selected tests, which makes a change that reached
    // the registry visible below.
    settings.ignored = ignored_selection::include;
    const auto result = runner::selection::select(registry, settings);
    // Fatal on a mismatch, because the lines below index into the result.
    ASSERT_EQ(result.tests.size(), registry.size());
    EXPECT_TRUE(registry[3].desc.ignore);
    EXPECT_EQ(result.tests[5].desc.expected.message, "boom");
    // The callable must have come along with the copy before the next line calls it.
    ASSERT_TRUE(result.tests[0].run);
    EXPECT_FALSE(result.tests[0].run().has_value());
}

}  // namespace
