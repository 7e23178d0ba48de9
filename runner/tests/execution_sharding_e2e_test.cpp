// Sharding and the test filter of the environment, end to end: the suite of
// programs/execution_program.cpp run once per shard, as a CI would split it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

using runner_test::env_list;
using runner_test::program_result;

// Runs a child suite with sharding and filter variables in its environment and reads the results
// back from its printed text. An unsharded listing gives the selection in registry order; the
// expected share of each shard is computed from it and compared with what the sharded listing and
// the sharded run print. Further cases cover which pair of variables wins, the errors for bad
// values, the status file and the extra filter variable. The helpers rely on the exact wording of
// the program's listing and result lines.
const std::string program = runner_test::program_path("execution_program");
// The experimental options are on in every run.
const env_list experimental = {{"RUNNER_EXPERIMENTAL", "1"}};

// The environment is taken by value, so the experimental entry can be put in front of the caller's
// own entries without changing the caller's list.
program_result run(const std::vector<std::string>& args, env_list env = {}) {
    env.insert(env.begin(), experimental.begin(), experimental.end());
    return runner_test::run_suite_program(program, args, env);
}

// Collects the first capture group of each match, in the order of the text, so a pattern passed
// here must contain a group.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> names;
    const std::regex line(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

// Keeps the printed order, because the callers also check that a listing follows the registry.
std::vector<std::string> listed(const std::string& out) {
    return matches(out, "(\\S+): test\n");
}

// Sorted, since threads and shuffling make the order of the result lines vary; callers must sort
// what they compare it with.
std::vector<std::string> ran(const std::string& out) {
    auto names = matches(out, "test (\\S+) \\.\\.\\. ");
    std::sort(names.begin(), names.end());
    return names;
}

// The number of tests in the child suite's registry. It must follow any test added to or removed
// from that program, as the filtered-out counts below are derived from it.
constexpr std::size_t registry_size = 16;

TEST(Sharding, ShardsSplitTheSelectionByRegistryPositionWhateverTheThreadsAndTheSeed) {
    const struct {
        const char* total_variable;
        const char* index_variable;
        unsigned total;
        std::vector<std::string> selection;  // filters and skips
        std::vector<std::string> order;      // threads and shuffling
    } cases[] = {
        {"TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", 1, {"passes"}, {}},
        {"TEST_TOTAL_SHARDS",
         "TEST_SHARD_INDEX",
         3,
         {"--skip", "terminates"},
         {"--test-threads", "4"}},
        {"TEST_TOTAL_SHARDS",
         "TEST_SHARD_INDEX",
         2,
         {"expects_", "fails_", "sleeps_", "--skip", "wrong"},
         {"-X", "experimental", "--shuffle-seed", "11", "--test-threads", "1"}},
        {"RUNNER_TOTAL_SHARDS",
         "RUNNER_SHARD_INDEX",
         4,
         {"s", "--skip", "terminates"},
         {"-X", "experimental", "--shuffle", "--test-threads", "3"}},
        // More shards than tests: the last shard runs nothing.
        {"RUNNER_TOTAL_SHARDS", "RUNNER_SHARD_INDEX", 5, {"sleeps_", "passes"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.total_variable) + "=" + std::to_string(c.total));
        std::vector<std::string> list_args = c.selection;
        list_args.push_back("--list");
        // Listed without shard variables, this is the whole selection in registry order, from
        // which each shard's share is worked out.
        const std::vector<std::string> everything = listed(run(list_args).out);
        ASSERT_FALSE(everything.empty());
        std::vector<std::string> seen;
        for (unsigned index = 0; index < c.total; ++index) {
            const env_list shard = {{c.total_variable, std::to_string(c.total)},
                                    {c.index_variable, std::to_string(index)}};
            std::vector<std::string> share;
            // Shards take turns through the selection, not blocks of it: with 3 shards, index 1
            // gets positions 1, 4, 7 and so on. Positions count within the filtered selection, not
            // the whole registry.
            for (std::size_t i = index; i < everything.size(); i += c.total) {
                share.push_back(everything[i]);
            }
            // The listing shows the shard's share in registry order.
            EXPECT_EQ(listed(run(list_args, shard).out), share) << "shard " << index;

            // A run starts the same share (in any order) and counts the rest as
            // filtered out, whatever the threads and the seed.
            std::vector<std::string> run_args = c.selection;
            run_args.insert(run_args.end(), c.order.begin(), c.order.end());
            const program_result r = run(run_args, shard);
            std::vector<std::string> sorted_share = share;
            std::sort(sorted_share.begin(), sorted_share.end());
            EXPECT_EQ(ran(r.out), sorted_share) << r.out;
            // Tests dropped by the filters and those left to other shards are counted together. In
            // the last case four tests are selected for 5 shards, so index 4 has an empty share
            // and the run must report 16 filtered out.
            EXPECT_NE(r.out.find(std::to_string(registry_size - share.size()) + " filtered out"),
                      std::string::npos)
                << r.out;
            seen.insert(seen.end(), share.begin(), share.end());
        }
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> all = everything;
        std::sort(all.begin(), all.end());
        // Both sides are sorted lists rather than sets, so a test given to two shards fails this
        // check just as a test given to none does.
        EXPECT_EQ(seen, all);
    }
}

// The filter selects sleeps_a, sleeps_b and sleeps_c, so index 2 of 3 leaves sleeps_c. The other
// pair is incomplete and its value is not a number, yet the run must still succeed, which shows
// that it is not even validated once the first pair is set.
TEST(Sharding, TheBuildEnginesPairWinsOverTheRunnersOwn) {
    const program_result r = run(
        {"--list", "sleeps_"},
        {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}, {"RUNNER_TOTAL_SHARDS", "oops"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listed(r.out), std::vector<std::string>{"sleeps_c"});
}

TEST(Sharding, BadValuesStopTheRunBeforeAnythingWithAPlainErrorNamingTheVariable) {
    const struct {
        env_list env;
        std::string message;
    } cases[] = {
        {{{"TEST_TOTAL_SHARDS", "three"}, {"TEST_SHARD_INDEX", "0"}},
         "TEST_TOTAL_SHARDS is `three`, should be a number."},
        {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "-1"}},
         "TEST_SHARD_INDEX is `-1`, should be a number."},
        {{{"RUNNER_TOTAL_SHARDS", "0"}, {"RUNNER_SHARD_INDEX", "0"}},
         "RUNNER_TOTAL_SHARDS is `0`, should be at least 1."},
        {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
         "TEST_SHARD_INDEX is `3`, should be below TEST_TOTAL_SHARDS (3)."},
        {{{"TEST_SHARD_INDEX", "1"}},
         "TEST_TOTAL_SHARDS is not set, but TEST_SHARD_INDEX is `1`: both or neither must be "
         "set."},
        {{{"RUNNER_TOTAL_SHARDS", "2"}},
         "RUNNER_SHARD_INDEX is not set, but RUNNER_TOTAL_SHARDS is `2`: both or neither must "
         "be set."},
    };
    for (const auto& c : cases) {
        // Running and listing must refuse alike. The empty standard output shows that the values
        // are checked before anything is printed.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"passes"}, std::vector<std::string>{"--list"}}) {
            const program_result r = run(args, c.env);
            EXPECT_EQ(r.status, 101) << c.message;
            EXPECT_EQ(r.out, "") << c.message;
            EXPECT_EQ(r.err, "error: " + c.message + "\n");
        }
    }
}

TEST(Sharding, StatusFileIsCreatedOnlyWhenARunIsShardedAndOneThatCannotBeStopsTheRun) {
    // The process id keeps test processes running at the same time from sharing one path. A
    // leftover file is removed first, because the check after the unsharded run needs the path to
    // be absent.
    const std::filesystem::path status =
        std::filesystem::temp_directory_path() / ("shard_status_" + std::to_string(::getpid()));
    std::filesystem::remove(status);
    run({"passes"}, {{"TEST_SHARD_STATUS_FILE", status.string()}});
    EXPECT_FALSE(std::filesystem::exists(status));

    const program_result r = run({"passes"}, {{"TEST_SHARD_STATUS_FILE", status.string()},
                                              {"TEST_TOTAL_SHARDS", "2"},
                                              {"TEST_SHARD_INDEX", "0"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(status));
    // This removal also prepares the next step: with the path gone, the directories below it do
    // not exist, which gives the "No such file or directory" error expected there. Were the file
    // still in place, the system would report a different error.
    std::filesystem::remove(status);

    // One that cannot be created stops the run before any test, with a plain error.
    const std::filesystem::path unwritable = status / "missing" / "status";
    const program_result refused = run({"passes"}, {{"TEST_SHARD_STATUS_FILE", unwritable.string()},
                                                    {"TEST_TOTAL_SHARDS", "2"},
                                                    {"TEST_SHARD_INDEX", "0"}});
    EXPECT_EQ(refused.status, 101);
    EXPECT_EQ(refused.out.find("test passes"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.err, "error: cannot create the shard status file " + unwritable.string() +
                               ": No such file or directory (os error 2)\n");
}

// The variable's value joins the filters on the command line as an alternative, so a test matching
// either is listed: "passes" with "sleeps_b" gives both. Under --exact it must equal a whole name,
// so "sleeps_" selects nothing while "sleeps_c" selects one test.
TEST(TestFilterVariable, IsOneMoreFilterWhenNotEmptyAndHonoursExact) {
    const struct {
        std::vector<std::string> args;
        const char* value;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, "sleeps_", {"sleeps_a", "sleeps_b", "sleeps_c"}},
        {{"passes"}, "sleeps_b", {"passes", "sleeps_b"}},
        {{"--exact"}, "sleeps_", {}},
        {{"--exact"}, "sleeps_c", {"sleeps_c"}},
        {{"sleeps_a"}, "", {"sleeps_a"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--list");
        const program_result r = run(args, {{"TESTBRIDGE_TEST_ONLY", c.value}});
        EXPECT_EQ(listed(r.out), c.expected) << c.value;
    }
}

}  // namespace
