#include "execution/run_flow.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "capture/terminate_hook.hpp"
#include "execution/end_requests.hpp"
#include "execution/process_end.hpp"
#include "execution/report_files.hpp"
#include "execution/run_loop.hpp"
#include "execution/run_progress.hpp"
#include "execution/test_thread.hpp"
#include "execution/thread_count.hpp"
#include "output/stream.hpp"
#include "report/choose.hpp"
#include "report/colour_output.hpp"
#include "report/fan_out.hpp"
#include "results/outcome.hpp"
#include "results/totals.hpp"
#include "selection/select.hpp"
#include "selection/shuffle.hpp"
#include "settings/setup_error.hpp"
#include "terminal/setup.hpp"

namespace runner::execution {
namespace {

std::uint64_t clock_seed() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) {
        fail_main("Failed to get system time: the clock is set before 1970-01-01 00:00:00 UTC");
    }
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

}  // namespace

bool run_selected_tests(const settings::run_settings& settings, const test_registry& registry,
                        const settings::env_lookup& env, output::output_stream& out,
                        terminal::terminal* term) {
    const auto threads = thread_count(settings, env);
    if (const auto* message = std::get_if<std::string>(&threads)) fail_main(*message);
    const std::size_t thread_total = std::get<std::size_t>(threads);
    const std::size_t stack_size = test_stack_size(env);

    const bool colour =
        report::colour_flag(settings.colour, terminal::stdout_is_terminal(), settings.no_capture);
    report::colour_output coloured(out, term, colour);
    auto form = report::make_run_report(settings, coloured, thread_total > 1);
    std::optional<report::log_file> log;
    open_log_file(settings, log);
    std::optional<report::junit_file> document;
    open_junit_file(settings, document);
    if (settings.shard_status_file) create_shard_status_file(*settings.shard_status_file);
    // The report files' forms, which an end signal still finishes, and every
    // form: the log line is written before the console form sees the outcome.
    report::fan_out files;
    if (log) files.add(*log);
    if (document) files.add(document->form());
    report::fan_out forms;
    if (log) forms.add(*log);
    forms.add(*form);
    if (document) forms.add(document->form());

    const auto suite_start = std::chrono::steady_clock::now();
    run_plan plan;
    selection::selection selected = selection::select(registry, settings);
    results::run_totals totals;
    totals.keep_passing_output = settings.show_output;
    totals.total = selected.tests.size();
    totals.filtered_out = selected.filtered_out;

    std::optional<std::uint64_t> seed = settings.shuffle_seed;
    if (!seed && settings.shuffle) seed = clock_seed();
    forms.run_start(selected.tests.size(), seed);

    plan.tests = std::move(selected.tests);
    if (seed) {
        selection::shuffle(plan.tests, *seed,
                           [](const test_entry& e) -> const std::string& { return e.desc.name; });
    }
    plan.threads = thread_total;
    plan.run_tests = settings.run_tests;
    plan.capture = !settings.no_capture;
    plan.fail_fast = settings.fail_fast;
    plan.time = settings.time;
    plan.stack_size = stack_size;
    run_progress progress;
    plan.progress = &progress;

    // Shared with the tests that a decided run abandons; the totals point into it.
    const auto shared_plan = std::make_shared<const run_plan>(std::move(plan));
    // An end signal still puts the report files in place: the tests that ended
    // with their outcomes, and each one still running as failed by the signal.
    const interruption_work interrupted([&](int request) {
        const std::lock_guard lock(progress.mutex);
        if (progress.closed) return;
        progress.closed = true;
        const results::outcome result{results::outcome_kind::failed_with_message,
                                      std::string("interrupted by ") + end_request_name(request)};
        const auto now = std::chrono::steady_clock::now();
        try {
            for (const running_test& running : progress.running) {
                const test_description& test = shared_plan->tests[running.test].desc;
                files.test_outcome({test, result, std::nullopt, now - running.started, {}, totals});
                results::record_outcome(totals, test, result, {});
            }
            totals.duration = now - suite_start;
            files.run_finish(totals);
            if (log) log->commit();
            if (document) document->commit();
        } catch (const output::io_error&) {
            // The process is ending by the signal; what could not be written is lost.
        }
    });
    {
        // Also without capture: the default handler would not write a failure text.
        const capture::terminate_hook hook;
        try {
            run_tests(shared_plan, forms, totals);
        } catch (const spawn_failure& failure) {
            fail_main(failure.what());
        }
    }
    {
        std::unique_lock lock(progress.mutex);
        // An end signal has the report files: the process ends by it.
        if (progress.closed) {
            lock.unlock();
            run_exit_hook();
        }
        progress.closed = true;
    }
    totals.duration = std::chrono::steady_clock::now() - suite_start;
    const bool succeeded = forms.run_finish(totals);
    if (log) commit(*log);
    if (document) commit(*document);
    return succeeded;
}

}  // namespace runner::execution
