// The seeded shuffle and the SipHash-1-3 hash behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "selection/shuffle.hpp"

namespace {

using runner::selection::sip_key;
using runner::selection::siphash13;

TEST(SelectionSiphash, matches_reference_values_for_key_00_to_0f) {
    // Messages 00, 00 01, ... of lengths 0 to 16 under key bytes 00..0f, which
    // cover every tail length and a full block. The values of lengths 0 to 3
    // are the first entries of the published SipHash-1-3 reference table; all of
    // them were also obtained from a separate implementation of SipHash-c-d that
    // reproduces the paper's SipHash-2-4 example (a129ca6149be45e5) and CPython's
    // own SipHash-1-3 string hashing under three keys.
    const std::uint64_t expected[] = {
        0xabac0158050fc4dcULL, 0xc9f49bf37d57ca93ULL, 0x82cb9b024dc7d44dULL, 0x8bf80ab8e7ddf7fbULL,
        0xcf75576088d38328ULL, 0xdef9d52f49533b67ULL, 0xc50d2b50c59f22a7ULL, 0xd3927d989bb11140ULL,
        0x369095118d299a8eULL, 0x25a48eb36c063de4ULL, 0x79de85ee92ff097fULL, 0x70c118c1f94dc352ULL,
        0x78a384b157b4d9a2ULL, 0x306f760c1229ffa7ULL, 0x605aa111c0f95d34ULL, 0xd320d86d2a519956ULL,
        0xcc4fdd1a7d908b66ULL,
    };
    const sip_key key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    std::string message;
    for (const auto value : expected) {
        SCOPED_TRACE(message.size());
        EXPECT_EQ(siphash13(message, key), value);
        message.push_back(static_cast<char>(message.size()));
    }
}

TEST(SelectionSiphash, zero_key_matches_cpython_string_hashing) {
    // CPython started with PYTHONHASHSEED=0 hashes bytes with SipHash-1-3 under the
    // zero key: hash(b"abc") & (2**64 - 1), and so on.
    EXPECT_EQ(siphash13("abc"), 0xc03bc3a0042630f2ULL);
    EXPECT_EQ(siphash13("hello world, this is longer"), 0xcfa8d92e81d367b9ULL);
    EXPECT_EQ(siphash13("abc", sip_key{}), siphash13("abc"));
}

const std::vector<std::string> nine = {
    "golden_cleanup_session_empty",
    "golden_deliver",
    "golden_deliver_no_target",
    "golden_list_empty",
    "golden_session_resume_empty",
    "golden_setup",
    "golden_stop_all",
    "golden_stop_nonexistent",
    "golden_unknown_cmd",
};

std::vector<runner::test_entry> entries(const std::vector<std::string>& names) {
    std::vector<runner::test_entry> tests;
    for (const auto& name : names) {
        runner::test_entry entry;
        entry.desc.name = name;
        tests.push_back(std::move(entry));
    }
    return tests;
}

std::vector<std::string> names_of(const std::vector<runner::test_entry>& tests) {
    std::vector<std::string> names;
    for (const auto& test : tests) names.push_back(test.desc.name);
    return names;
}

TEST(SelectionShuffle, orders_the_selection_as_the_seed_and_the_names_decide) {
    // Expected orders from a separate script that runs the shuffle steps with
    // CPython's own SipHash-1-3 (PYTHONHASHSEED=0, zero key) as the hash.
    struct order_case {
        std::vector<std::string> names;
        std::uint64_t seed;
        std::vector<std::string> expected;
    };
    const std::vector<order_case> cases = {
        {nine,
         0,
         {"golden_deliver", "golden_deliver_no_target", "golden_list_empty", "golden_setup",
          "golden_unknown_cmd", "golden_stop_nonexistent", "golden_session_resume_empty",
          "golden_stop_all", "golden_cleanup_session_empty"}},
        {nine,
         1,
         {"golden_setup", "golden_session_resume_empty", "golden_stop_all", "golden_list_empty",
          "golden_deliver", "golden_cleanup_session_empty", "golden_unknown_cmd",
          "golden_stop_nonexistent", "golden_deliver_no_target"}},
        {nine,
         18446744073709551615ULL,
         {"golden_setup", "golden_stop_nonexistent", "golden_cleanup_session_empty",
          "golden_list_empty", "golden_unknown_cmd", "golden_stop_all", "golden_deliver",
          "golden_deliver_no_target", "golden_session_resume_empty"}},
        {{"golden_deliver", "golden_deliver_no_target", "golden_setup"},
         1,
         {"golden_setup", "golden_deliver_no_target", "golden_deliver"}},
        {{"golden_setup"}, 5, {"golden_setup"}},
        {{}, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        auto tests = entries(c.names);
        runner::selection::shuffle(tests, c.seed);
        EXPECT_EQ(names_of(tests), c.expected);
    }
}

TEST(SelectionShuffle, any_item_type_follows_the_order_of_its_names) {
    auto tests = entries(nine);
    runner::selection::shuffle(tests, 1);
    auto names = nine;
    runner::selection::shuffle(names, 1, [](const std::string& name) { return name; });
    EXPECT_EQ(names, names_of(tests));
}

}  // namespace
