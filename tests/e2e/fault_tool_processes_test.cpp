// What a tool's processes can do to a run of the suite program: a helper that
// holds the tool's input does not hold the run, a process that left the tool's
// process group does not outlive its scenario or the suite, and a case of many
// runs does not pile up ended processes. Linux behaviour: the suite adopts what
// its tools leave behind (a child subreaper) and reads the process table.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_root.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path cases = e2e::scratch_golden / "cases";

// The ids that a tool noted, one a line, in the file.
std::vector<pid_t> noted_ids(const fs::path& file) {
    std::vector<pid_t> ids;
    std::ifstream in(file);
    for (pid_t id; in >> id;) ids.push_back(id);
    return ids;
}

// The noted processes still alive a moment after the run; they are ended here.
std::vector<pid_t> still_alive(const std::vector<pid_t>& ids) {
    std::vector<pid_t> alive;
    for (int attempt = 0; attempt < 50; ++attempt) {
        alive.clear();
        for (const pid_t id : ids) {
            if (::kill(id, 0) == 0) alive.push_back(id);
        }
        if (alive.empty()) break;
        std::this_thread::sleep_for(20ms);
    }
    for (const pid_t id : alive) ::kill(id, SIGKILL);
    return alive;
}

// ---- A helper that holds the tool's standard input ----------------------------------

TEST(HeldInput, AHelperHoldingTheInputPipeNeitherHoldsTheRunNorOutlivesIt) {
    // More input than a pipe holds: with nobody reading it, writing the rest
    // would wait for as long as the helper lives.
    std::string input_lines;
    for (int i = 0; i < 1000; ++i) input_lines += "< " + std::string(100, 'x') + "\n";
    for (const std::string limit : {"", "GOLDEN_ROOK_TIMEOUT=20"}) {
        e2e::tool_bodies tool = e2e::conforming_tool();
        tool["hold-input"] = "sleep 1000 <&0 >/dev/null 2>&1 &\necho $! >> \"$GOLDEN_E2E_EXTRA\"";
        e2e::install(tool, e2e::conforming_golden());
        e2e::write_file(cases / "held_input.case", input_lines + "$ rook hold-input\n");
        e2e::write_file(cases / "held_input.exitcode", "0\n");
        e2e::write_file(cases / "held_input.stdout", "");
        const e2e::suite_env env;
        const fs::path helpers = env.dir() / "helpers";
        std::vector<std::string> settings{"GOLDEN_E2E_EXTRA=" + helpers.native()};
        if (!limit.empty()) settings.push_back(limit);

        const auto start = std::chrono::steady_clock::now();
        const e2e::suite_run run = env.run(settings, {"--exact", "golden_held_input"});
        const auto took = std::chrono::steady_clock::now() - start;

        EXPECT_EQ(run.exit_code, 0) << limit << "\n" << run.out << run.err;
        EXPECT_LT(took, 10s) << limit << ": the run waited for the helper holding the input";
        ASSERT_EQ(noted_ids(helpers).size(), 1u) << limit;
        EXPECT_EQ(still_alive(noted_ids(helpers)), std::vector<pid_t>{}) << limit;
    }
}

// ---- A process that left the tool's process group -------------------------------------

TEST(LeftTheGroup, ASessionOfItsOwnCarryingTheHomeEndsWithItsScenarioAndOthersWithTheSuite) {
    e2e::tool_bodies tool = e2e::conforming_tool();
    // Remakes the sandbox home for as long as it lives, out of the tool's
    // process group and session, without the tool's streams.
    tool["setup"] =
        "setsid bash -c 'while :; do mkdir -p \"$HOME/remade\"; sleep 0.02; done' "
        "</dev/null >/dev/null 2>&1 &\n"
        "echo $! >> \"$GOLDEN_E2E_EXTRA\"\n" +
        tool["setup"];
    // A process that does not carry the home goes when the suite ends.
    tool["stop"] =
        "HOME=/nowhere setsid sleep 1000 </dev/null >/dev/null 2>&1 &\n"
        "echo $! >> \"$GOLDEN_E2E_EXTRA\"\n" +
        tool["stop"];
    // The run goes on for a while after golden_setup, with one thread.
    tool["list"] = "sleep 1\n" + tool["list"];
    e2e::install(tool, e2e::conforming_golden());
    const e2e::suite_env env;
    const fs::path orphans = env.dir() / "orphans";

    const e2e::suite_run run = env.run({"GOLDEN_E2E_EXTRA=" + orphans.native()},
                                       {"--test-threads", "1", "--exact", "golden_setup",
                                        "golden_stop_nonexistent", "golden_list_empty"});

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(noted_ids(orphans).size(), 2u);
    // env.run checked that no home is left: a remade one would be.
    EXPECT_EQ(still_alive(noted_ids(orphans)), std::vector<pid_t>{});
}

TEST(LeftTheGroup, WhatTheSuiteMustStillFindIsGoneBeforeTheNextScenarioStarts) {
    // Each row's setup leaves processes behind (their ids noted); the next
    // scenario, on the same one thread, notes those still alive.
    const struct {
        std::string what;
        std::string setup;
    } rows[] = {
        {"a daemon: a session of its own, its parent gone at once",
         "setsid bash -c 'sleep 1000 </dev/null >/dev/null 2>&1 & echo $! >> "
         "\"$GOLDEN_E2E_EXTRA\"' "
         "</dev/null >/dev/null 2>&1\n"},
        {"a grandchild of an orphan: the orphan lives on with its child",
         "setsid bash -c 'sleep 1000 & echo $! >> \"$GOLDEN_E2E_EXTRA\"; "
         "echo $$ >> \"$GOLDEN_E2E_EXTRA\"; wait' </dev/null >/dev/null 2>&1 &\n"
         "sleep 0.2\n"},
        {"a member of the tool's group, carrying no home, below a process that left the session",
         "bash -c 'HOME=/nowhere sleep 1000 & echo $! >> \"$GOLDEN_E2E_EXTRA\"; "
         "echo $$ >> \"$GOLDEN_E2E_EXTRA\"; exec setsid sleep 1000' </dev/null >/dev/null 2>&1 &\n"
         "sleep 0.2\n"},
    };
    for (const auto& row : rows) {
        e2e::tool_bodies tool = e2e::conforming_tool();
        tool["setup"] = row.setup + tool["setup"];
        tool["stop"] =
            "for id in $(cat \"$GOLDEN_E2E_EXTRA\"); do\n"
            "    if kill -0 \"$id\" 2>/dev/null; then echo \"$id\" >> \"$GOLDEN_E2E_EXTRA.alive\"; "
            "fi\n"
            "done\n" +
            tool["stop"];
        e2e::install(tool, e2e::conforming_golden());
        const e2e::suite_env env;
        const fs::path left = env.dir() / "left";

        const e2e::suite_run run =
            env.run({"GOLDEN_E2E_EXTRA=" + left.native()},
                    {"--test-threads", "1", "--exact", "golden_setup", "golden_stop_nonexistent"});

        EXPECT_EQ(run.exit_code, 0) << row.what << "\n" << run.out << run.err;
        EXPECT_FALSE(noted_ids(left).empty()) << row.what;
        EXPECT_EQ(noted_ids(fs::path(left.native() + ".alive")), std::vector<pid_t>{})
            << row.what << ": alive when the next scenario ran";
        EXPECT_EQ(still_alive(noted_ids(left)), std::vector<pid_t>{}) << row.what;
    }
}

// ---- Many runs in one case -------------------------------------------------------------

TEST(ManyRuns, EachRunIsCollectedOnceItsGroupIsEmpty) {
    // Each run counts the suite's children (itself among them) before the
    // next: ended runs kept until the home goes would count too.
    e2e::tool_bodies tool = e2e::conforming_tool();
    tool["count"] = "cat /proc/$PPID/task/*/children | wc -w >> \"$GOLDEN_E2E_EXTRA\"";
    e2e::install(tool, e2e::conforming_golden());
    std::string runs;
    for (int i = 0; i < 150; ++i) runs += "$ rook count\n";
    e2e::write_file(cases / "many_runs.case", runs);
    e2e::write_file(cases / "many_runs.exitcode", "0\n");
    e2e::write_file(cases / "many_runs.stdout", "");
    const e2e::suite_env env;
    const fs::path counts = env.dir() / "counts";

    const e2e::suite_run run =
        env.run({"GOLDEN_E2E_EXTRA=" + counts.native()}, {"--exact", "golden_many_runs"});

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::vector<pid_t> children = noted_ids(counts);
    ASSERT_EQ(children.size(), 150u);
    EXPECT_EQ(*std::max_element(children.begin(), children.end()), 1)
        << "ended runs were kept; the last run counted " << children.back();
}

}  // namespace
