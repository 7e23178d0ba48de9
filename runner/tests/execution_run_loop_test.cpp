// The run loop driven with a recording report: dispatch order, outcome order,
// long-running notices, fail-fast and abandoned tests, ignored tests, bookkeeping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "execution/run_loop.hpp"
#include "runner/check.hpp"
#include "runner/print.hpp"

namespace {

using namespace std::chrono_literals;
using runner::execution::run_plan;
using runner::results::outcome_kind;

// Records every report call as one line of text.
class recording_report final : public runner::report::report {
  public:
    std::vector<std::string> events;
    // Told of each event as it is recorded, on the run loop's thread.
    std::function<void(const std::string&)> on_event = [](const std::string&) {};

    void discovery_start() override { record("discovery"); }
    void discovered(const runner::test_description& t, std::string_view) override {
        record("discovered " + t.name);
    }
    void discovery_finish(const runner::results::listing_counts&) override {}
    void run_start(std::size_t n, std::optional<std::uint64_t>) override {
        record("run " + std::to_string(n));
    }
    void test_start(const runner::test_description& t) override { record("start " + t.name); }
    void long_running(const runner::test_description& t, std::chrono::seconds) override {
        record("long " + t.name);
    }
    void test_outcome(const runner::report::outcome_event& ended) override {
        const runner::test_description& t = ended.test;
        const runner::results::outcome& o = ended.result;
        const std::string_view output = ended.output;
        static const char* words[] = {"passed", "failed", "failed_with_message", "ignored",
                                      "time_limit_exceeded"};
        record(std::string(words[static_cast<int>(o.kind)]) + " " + t.name +
               (output.empty() ? "" : " [" + std::string(output) + "]"));
    }
    bool run_finish(const runner::results::run_totals& totals) override {
        return totals.failed == 0;
    }

  private:
    void record(std::string event) {
        events.push_back(std::move(event));
        on_event(events.back());
    }
};

runner::test_entry entry(std::string name, runner::test_function fn, bool ignore = false) {
    runner::test_entry e;
    e.desc.name = std::move(name);
    e.desc.ignore = ignore;
    e.run = std::move(fn);
    return e;
}

runner::test_function sleeping(std::chrono::milliseconds how_long) {
    return [how_long]() -> runner::test_result {
        std::this_thread::sleep_for(how_long);
        return std::nullopt;
    };
}

// Something one test thread waits for and another thread makes happen. The wait
// is bounded, so that a run loop that never lets it happen fails the test
// instead of hanging it.
class awaited {
  public:
    void happen() {
        {
            const std::lock_guard lock(mutex_);
            happened_ = true;
        }
        changed_.notify_all();
    }
    // False when the bound passed first.
    bool wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return happened_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool happened_ = false;
};

// A notice clock that stands still until a test moves it.
class manual_clock final : public runner::execution::notice_clock {
  public:
    time_point now() override {
        const std::lock_guard lock(mutex_);
        return now_;
    }

    std::optional<runner::execution::completion_record> receive_until(
        runner::execution::completion_channel& channel,
        std::optional<time_point> deadline) override {
        {
            const std::lock_guard lock(mutex_);
            channel_ = &channel;
            if (deadline && now_ >= *deadline) return std::nullopt;
            // Waiting on a time still to come: the loop has dealt with every move.
            settled_ = moves_;
        }
        settled_changed_.notify_all();
        return channel.receive_until(std::nullopt);  // until a record or a move
    }

    // Moves the time on, then waits until the loop waits again with nothing left
    // to do at the new time. False when the bound passed first.
    bool advance_and_settle(std::chrono::milliseconds by) {
        std::unique_lock lock(mutex_);
        now_ += by;
        const int move = ++moves_;
        if (channel_ != nullptr) channel_->wake();
        return settled_changed_.wait_for(lock, 10s, [&] { return settled_ == move; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable settled_changed_;
    time_point now_{std::chrono::hours(1)};
    runner::execution::completion_channel* channel_ = nullptr;
    int moves_ = 0;
    int settled_ = 0;
};

runner::test_function failing() {
    return []() -> runner::test_result { runner::fail("boom"); };
}

struct loop_run {
    std::shared_ptr<const run_plan> plan;  // the totals point into it
    std::vector<std::string> events;
    runner::results::run_totals totals;
};

loop_run run(
    run_plan& plan, std::function<void(const std::string&)> on_event = [](const std::string&) {}) {
    loop_run result;
    recording_report form;
    form.on_event = std::move(on_event);
    result.plan = std::make_shared<const run_plan>(plan);
    runner::execution::run_tests(result.plan, form, result.totals);
    result.events = form.events;
    return result;
}

TEST(RunLoop, SerialRunReportsEachTestBetweenItsStartAndTheNextStart) {
    run_plan plan;
    plan.tests = {entry("a", sleeping(20ms)), entry("b", failing()), entry("c", sleeping(1ms))};
    plan.threads = 1;
    plan.notice_after = 1ms;  // serial runs never give the notice
    const loop_run r = run(plan);
    const std::vector<std::string> expected = {"start a",  "passed a", "start b",
                                               "failed b", "start c",  "passed c"};
    // The failure text went to b's captured output, so only the name prefix is compared.
    ASSERT_EQ(r.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.events[i].substr(0, expected[i].size()), expected[i]) << i;
    }
    EXPECT_EQ(r.totals.passed, 2u);
    EXPECT_EQ(r.totals.failed, 1u);
    ASSERT_EQ(r.totals.failures.size(), 1u);
    EXPECT_NE(r.totals.failures[0].output.find("panicked at"), std::string::npos);
    EXPECT_NE(r.totals.failures[0].output.find("\nboom\n"), std::string::npos);
}

TEST(RunLoop, ParallelRunReportsInCompletionOrderAndStartsAtMostTAtOnce) {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> waited_too_long{false};
    auto counted = [&](std::function<void()> body) -> runner::test_function {
        return [&, body]() -> runner::test_result {
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            body();
            --running;
            return std::nullopt;
        };
    };
    auto await = [&](awaited& event) {
        if (!event.wait()) waited_too_long = true;
    };
    // "slow" holds its thread until the other three have been reported, and
    // "fast" starts its work only once "slow" is running, so the order and the
    // overlap do not depend on how loaded the machine is.
    awaited slow_running;
    awaited fourth_reported;
    run_plan plan;
    plan.tests = {entry("slow", counted([&] {
                            slow_running.happen();
                            await(fourth_reported);
                        })),
                  entry("fast", counted([&] { await(slow_running); })),
                  entry("third", counted([] {})), entry("fourth", counted([] {}))};
    plan.threads = 2;
    const loop_run r = run(plan, [&](const std::string& event) {
        if (event == "passed fourth") fourth_reported.happen();
    });
    EXPECT_FALSE(waited_too_long.load());
    EXPECT_EQ(r.events, (std::vector<std::string>{"start slow", "start fast", "passed fast",
                                                  "start third", "passed third", "start fourth",
                                                  "passed fourth", "passed slow"}));
    EXPECT_EQ(most.load(), 2);
    EXPECT_EQ(r.totals.passed, 4u);
}

TEST(RunLoop, ParallelRunGivesExactlyOneNoticePerLongTestWhenItsTimeHasCome) {
    // "long" moves the clock (the default 60 seconds of notice) once "short" has
    // been reported: 1 s short of its notice, to it, and three periods past it, in
    // which a repeated notice would show. After each move it waits until the loop
    // has seen the new time and waits again.
    auto clock = std::make_shared<manual_clock>();
    awaited short_reported;
    std::atomic<bool> waited_too_long{false};
    std::optional<runner::execution::notice_clock::time_point> noticed_at;
    run_plan plan;
    plan.clock = clock;
    const auto start = clock->now();
    plan.tests = {entry("long",
                        [&]() -> runner::test_result {
                            if (!short_reported.wait()) waited_too_long = true;
                            const std::chrono::milliseconds moves[] = {plan.notice_after - 1s, 1s,
                                                                       3 * plan.notice_after};
                            for (const auto by : moves) {
                                if (!clock->advance_and_settle(by)) waited_too_long = true;
                            }
                            return std::nullopt;
                        }),
                  entry("short", [] { return runner::test_result{}; })};
    plan.threads = 2;
    const loop_run r = run(plan, [&](const std::string& event) {
        if (event == "passed short") short_reported.happen();
        if (event == "long long") noticed_at = clock->now();
    });
    EXPECT_FALSE(waited_too_long.load());
    EXPECT_EQ(r.events, (std::vector<std::string>{"start long", "start short", "passed short",
                                                  "long long", "passed long"}));
    ASSERT_TRUE(noticed_at.has_value());
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(*noticed_at - start).count(),
              plan.notice_after.count());
}

TEST(RunLoop, IgnoredTestsAndRunsWithoutTestsAreReportedIgnoredWithoutRunning) {
    std::atomic<int> calls{0};
    auto counted = [&]() -> runner::test_result {
        ++calls;
        return std::nullopt;
    };
    run_plan plan;
    plan.tests = {entry("skipped", counted, true), entry("runs", counted)};
    loop_run r = run(plan);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(r.totals.ignored, 1u);
    EXPECT_EQ(r.totals.passed, 1u);

    plan.run_tests = false;  // benchmarks asked for, tests not
    r = run(plan);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(r.totals.ignored, 2u);
}

TEST(RunLoop, FailFastStartsNoTestAfterTheFirstFailure) {
    std::atomic<int> calls{0};
    auto counted = [&]() -> runner::test_result {
        ++calls;
        return std::nullopt;
    };
    run_plan plan;
    plan.tests = {entry("first", counted), entry("fails", failing()), entry("later", counted)};
    plan.fail_fast = true;
    const loop_run r = run(plan);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(r.totals.failed, 1u);
    EXPECT_EQ(r.events.back().substr(0, 12), "failed fails");
}

TEST(RunLoop, AFailFastStopReturnsWithoutWaitingForTheTestsStillRunning) {
    // The blocked test ends only when the run has returned; a loop that waited
    // for it would never return. What it waits on is shared with the abandoned
    // thread, which outlives the test.
    struct blocker {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> ended{false};
    };
    const auto block = std::make_shared<blocker>();
    run_plan plan;
    plan.tests = {entry("blocks",
                        [block]() -> runner::test_result {
                            block->released.wait();
                            block->ended = true;
                            return std::nullopt;
                        }),
                  entry("fails", failing())};
    plan.threads = 2;
    plan.fail_fast = true;
    const loop_run r = run(plan);
    EXPECT_FALSE(block->ended.load());
    EXPECT_EQ(r.events, (std::vector<std::string>{"start blocks", "start fails", r.events.back()}));
    EXPECT_EQ(r.events.back().substr(0, 12), "failed fails");
    EXPECT_EQ(r.totals.failed, 1u);
    EXPECT_EQ(r.totals.passed, 0u);
    block->release.set_value();
}

TEST(RunLoop, CapturedOutputFollowsTheTestAndStaysOffWithoutCapture) {
    run_plan plan;
    plan.tests = {entry("prints", []() -> runner::test_result {
        runner::print("hello ");
        runner::eprint("world");
        return std::nullopt;
    })};
    loop_run r = run(plan);
    ASSERT_EQ(r.totals.passes.size(), 1u);
    EXPECT_EQ(r.totals.passes[0].output, "hello world");

    plan.capture = false;
    testing::internal::CaptureStdout();
    r = run(plan);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.totals.passes[0].output, "");
    EXPECT_EQ(console, "hello ");
}

TEST(RunLoop, FailureWithMessageKeepsTheNoteInTheFailuresList) {
    run_plan plan;
    runner::test_entry e = entry("should_fail", []() -> runner::test_result { return {}; });
    e.desc.expected.what = runner::expected_failure::kind::any;
    plan.tests = {e};
    const loop_run r = run(plan);
    ASSERT_EQ(r.totals.failures.size(), 1u);
    EXPECT_EQ(r.totals.failures[0].output, "note: test did not panic as expected");
    EXPECT_EQ(r.events[1], "failed_with_message should_fail");
}

TEST(RunLoop, AFailureWithoutTextNamesTheTypeThrownWhenAMessageWasExpected) {
    run_plan plan;
    runner::test_entry e = entry("throws_int", []() -> runner::test_result { throw 42; });
    e.desc.expected.what = runner::expected_failure::kind::with_message;
    e.desc.expected.message = "needle";
    plan.tests = {e};
    const loop_run r = run(plan);
    ASSERT_EQ(r.totals.failures.size(), 1u);
    EXPECT_NE(r.totals.failures[0].output.find(
                  "note: expected panic with string value,\n found non-string value: `int`\n"
                  "     expected substring: \"needle\""),
              std::string::npos)
        << r.totals.failures[0].output;
}

}  // namespace
