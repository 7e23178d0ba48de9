// The fan-out: the one form the run loop and the listing drive, forwarding every
// operation to its forms in the order they were added.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/fan_out.hpp"
#include "report_recorder.hpp"

namespace runner::report {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Records each operation it gets, under its own name, in a log shared by all.
class named_form final : public report_base {
  public:
    // The log is kept by reference, so it has to outlive the form. `succeeds` is the answer that
    // `run_finish` will give.
    named_form(std::string name, std::vector<std::string>& log, bool succeeds = true)
        : name_(std::move(name)), log_(log), succeeds_(succeeds) {}

    void discovery_start() override { note("discovery_start"); }
    void discovered(const test_description& test, std::string_view) override {
        note("discovered " + test.name);
    }
    void discovery_finish(const results::listing_counts&) override { note("discovery_finish"); }
    void run_start(std::size_t count, std::optional<std::uint64_t>) override {
        note("run_start " + std::to_string(count));
    }
    void test_start(const test_description& test) override { note("test_start " + test.name); }
    void long_running(const test_description& test, std::chrono::seconds) override {
        note("long_running " + test.name);
    }
    // Notes the elapsed time as a bare count and the output as text, so a value changed on the way
    // through the fan-out shows up in the log: 7ns has to arrive as `elapsed 7`.
    void test_outcome(const outcome_event& ended) override {
        note("test_outcome " + ended.test.name + " elapsed " +
             std::to_string(ended.elapsed.count()) + " output " + std::string(ended.output));
    }
    bool run_finish(const results::run_totals&) override {
        // Noted before the answer is given, so the log shows that the form was finished even when
        // it reports failure.
        note("run_finish");
        return succeeds_;
    }

  private:
    // The name in front tells the forms apart in the shared log, which keeps the order of the
    // calls across them.
    void note(const std::string& what) { log_.push_back(name_ + ": " + what); }

    std::string name_;
    std::vector<std::string>& log_;
    bool succeeds_;
};

TEST(FanOut, EveryOperationReachesEachFormInTheOrderTheyWereAdded) {
    std::vector<std::string> log;
    named_form first("log", log);
    named_form second("console", log);
    // Declared after the forms it is given, so it is destroyed before them.
    fan_out forms;
    forms.add(first);
    forms.add(second);
    const auto a = make_test("golden_a");
    const run_totals totals;
    forms.discovery_start();
    forms.discovered(a, "test");
    forms.discovery_finish({});
    forms.run_start(1, std::nullopt);
    forms.test_start(a);
    forms.long_running(a, 60s);
    // The values differ from any default, so that the note taken by each form can only come from
    // this event.
    forms.test_outcome({a, passed, std::nullopt, 7ns, "out", totals});
    EXPECT_TRUE(forms.run_finish(totals));
    const std::vector<std::string> operations = {"discovery_start",
                                                 "discovered golden_a",
                                                 "discovery_finish",
                                                 "run_start 1",
                                                 "test_start golden_a",
                                                 "long_running golden_a",
                                                 "test_outcome golden_a elapsed 7 output out",
                                                 "run_finish"};
    std::vector<std::string> expected;
    // Each operation is expected twice in a row, first from `log` and then from `console`: eight
    // operations make sixteen entries. A fan-out that served one form completely before the other
    // would give the same entries in another order and fail.
    for (const auto& operation : operations) {
        expected.push_back("log: " + operation);
        expected.push_back("console: " + operation);
    }
    EXPECT_EQ(log, expected);
}

TEST(FanOut, RunSucceedsOnlyWhenEveryFormSaysSoAndEveryFormFinishes) {
    // The form that may fail is the one added first. Were the answers joined by a short-circuiting
    // `&&`, its false would keep `b` from being finished, and `b: run_finish` would be missing
    // from the log.
    for (const bool first_succeeds : {true, false}) {
        std::vector<std::string> log;
        named_form first("a", log, first_succeeds);
        named_form second("b", log, true);
        fan_out forms;
        forms.add(first);
        forms.add(second);
        // `b` always says true, so the joint answer equals that of `a`: true with true gives true,
        // false with true gives false.
        EXPECT_EQ(forms.run_finish(run_totals{}), first_succeeds);
        EXPECT_EQ(log, (std::vector<std::string>{"a: run_finish", "b: run_finish"}));
    }
}

}  // namespace
}  // namespace runner::report
