#include "execution/run_loop.hpp"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <mutex>

#include "execution/completion.hpp"
#include "execution/test_thread.hpp"
#include "output/stream.hpp"
#include "results/totals.hpp"

namespace runner::execution {
namespace {

class loop {
  public:
    loop(std::shared_ptr<const run_plan> plan, report::report& form, results::run_totals& totals)
        : keep_(std::move(plan)),
          plan_(*keep_),
          form_(form),
          totals_(totals),
          threads_(plan_.tests.size()) {}

    void run() {
        if (plan_.threads <= 1) {
            serial();
        } else {
            parallel();
        }
    }

    // True while a test thread has not been joined.
    bool running() const {
        return std::any_of(threads_.begin(), threads_.end(),
                           [](const auto& thread) { return thread.has_value(); });
    }

    // Joins the thread of the test reported last. A test's thread has sent its
    // record when it is reported; it is joined once the next tests have been
    // started (or the run ends), so that the rest of its end, after its record,
    // does not hold up the run.
    void join_ending() {
        if (!ending_) return;
        if (auto& thread = threads_[*ending_]) {
            thread->join();
            thread.reset();
        }
        ending_.reset();
    }

    void serial() {
        for (std::size_t i = 0; i < plan_.tests.size(); ++i) {
            if (!report_start(i)) return join_ending();
            start(i);
            join_ending();
            if (finish(channel_.receive())) return join_ending();
        }
        join_ending();
    }

    void parallel() {
        struct deadline {
            std::size_t test;
            notice_clock::time_point at;
        };
        notice_clock& clock = *plan_.clock;
        std::deque<deadline> deadlines;
        std::vector<bool> running(plan_.tests.size(), false);
        std::size_t next = 0;
        std::size_t pending = 0;
        while (next < plan_.tests.size() || pending > 0) {
            while (pending < plan_.threads && next < plan_.tests.size()) {
                const std::size_t i = next++;
                const auto at = clock.now() + plan_.notice_after;
                if (!report_start(i)) return join_ending();
                running[i] = true;
                ++pending;
                deadlines.push_back({i, at});
                start(i);
            }
            join_ending();
            std::optional<completion_record> record;
            while (!record) {
                if (deadlines.empty()) {
                    record = clock.receive_until(channel_, std::nullopt);
                    continue;
                }
                record = clock.receive_until(channel_, deadlines.front().at);
                const auto now = clock.now();
                while (!deadlines.empty() && deadlines.front().at <= now) {
                    const std::size_t late = deadlines.front().test;
                    deadlines.pop_front();
                    if (!running[late]) continue;
                    const auto running_for =
                        std::chrono::duration_cast<std::chrono::seconds>(plan_.notice_after);
                    form_.long_running(plan_.tests[late].desc, running_for);
                }
            }
            running[record->test] = false;
            --pending;
            if (finish(std::move(*record))) return join_ending();
        }
        join_ending();
    }

  private:
    // The lock of the run's progress, when the plan has one.
    std::unique_lock<std::mutex> lock_progress() {
        if (plan_.progress == nullptr) return {};
        return std::unique_lock(plan_.progress->mutex);
    }

    // Reports the start of test `i`. False when the report files are closed:
    // the run must stop.
    bool report_start(std::size_t i) {
        const auto lock = lock_progress();
        if (plan_.progress != nullptr) {
            if (plan_.progress->closed) return false;
            plan_.progress->running.push_back({i, std::chrono::steady_clock::now()});
        }
        form_.test_start(plan_.tests[i].desc);
        return true;
    }

    void start(std::size_t i) {
        const test_entry& entry = plan_.tests[i];
        if (!plan_.run_tests || entry.desc.ignore) {
            channel_.send({i, {results::outcome_kind::ignored, {}}, std::nullopt, {}});
            return;
        }
        const test_job job{i, &entry, plan_.capture, &plan_.time, &channel_, plan_.stack_size};
        std::error_code error;
        threads_[i] = test_thread::start(job, error);
        if (!threads_[i] && error == std::errc::resource_unavailable_try_again && ending_) {
            // The ended test's thread may hold the last one there is.
            join_ending();
            error.clear();
            threads_[i] = test_thread::start(job, error);
        }
        if (threads_[i]) return;
        if (error == std::errc::resource_unavailable_try_again) {
            // A temporary shortage of threads: the runner's own thread runs the
            // test, and a failure text names that thread as it is ("main").
            completion_slot slot(i);
            run_test(job, slot);
            return;
        }
        throw spawn_failure("failed to spawn thread to run test: " + output::describe(error));
    }

    // Reports one completed test. True when the run must stop (fail-fast, or
    // report files closed).
    bool finish(completion_record record) {
        const test_description& test = plan_.tests[record.test].desc;
        ending_ = record.test;
        const auto lock = lock_progress();
        if (plan_.progress != nullptr) {
            if (plan_.progress->closed) return true;
            std::erase_if(plan_.progress->running,
                          [&](const running_test& r) { return r.test == record.test; });
        }
        form_.test_outcome(
            {test, record.result, record.duration, record.elapsed, record.output, totals_});
        const bool failed = results::is_failure(record.result.kind);
        results::record_outcome(totals_, test, record.result, std::move(record.output));
        return failed && plan_.fail_fast;
    }

    std::shared_ptr<const run_plan> keep_;
    const run_plan& plan_;
    report::report& form_;
    results::run_totals& totals_;
    completion_channel channel_;
    std::vector<std::optional<test_thread>> threads_;
    std::optional<std::size_t> ending_;  // reported, its thread not yet joined
};

// Loops whose tests were abandoned, kept until the process ends: their threads
// still use them. Process-wide, as those threads are.
std::vector<std::unique_ptr<loop>>& abandoned_loops() {
    static std::vector<std::unique_ptr<loop>> loops;
    return loops;
}

}  // namespace

void run_tests(std::shared_ptr<const run_plan> plan, report::report& form,
               results::run_totals& totals) {
    auto state = std::make_unique<loop>(std::move(plan), form, totals);
    const auto abandon_if_running = [&] {
        // Tests still running when the run is decided (fail-fast, an output error,
        // a thread that cannot be started) are abandoned: never joined, they keep
        // the loop, with its share of the plan and the channel they use, until the
        // process ends. A reported test's thread has sent its record: it is joined.
        state->join_ending();
        if (state->running()) abandoned_loops().push_back(std::move(state));
    };
    try {
        state->run();
    } catch (...) {
        abandon_if_running();
        throw;
    }
    abandon_if_running();
}

}  // namespace runner::execution
