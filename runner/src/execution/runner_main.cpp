// The runner's entry: command line → run settings → listing or run → exit status.
#include "runner/main.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "capture/failure_text.hpp"
#include "capture/sink.hpp"
#include "capture/terminate_hook.hpp"
#include "cli/environment.hpp"
#include "cli/help.hpp"
#include "cli/parse.hpp"
#include "execution/run_loop.hpp"
#include "execution/thread_count.hpp"
#include "report/channel.hpp"
#include "report/choose.hpp"
#include "report/log_file.hpp"
#include "report/output.hpp"
#include "runner/check.hpp"
#include "runner/text.hpp"
#include "selection/select.hpp"
#include "selection/shuffle.hpp"
#include "terminal/setup.hpp"

namespace runner {
namespace {

// Ends the process without running static destructors: test threads may still
// be running (fail-fast, output errors) and must not see the runner torn down.
[[noreturn]] void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// A failure on the runner's own thread: the failure text of 'main', status 101.
[[noreturn]] void fail_main(std::string message,
                            source_position where = source_position::current()) {
    capture::write_failure({capture::position_text(where), std::move(message), {}});
    end_process(exit_failure);
}

[[noreturn]] void io_failure(const report::io_error& error) {
    std::fflush(stdout);
    const std::string text =
        "error: io error when listing tests: " + report::describe(error.code()) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    end_process(exit_failure);
}

void list_tests(const cli::run_settings& settings, const test_registry& registry,
                report::output_stream& out, terminal::terminal* term) {
    report::channel channel(out, term, false);
    auto form = report::make_listing_report(settings, channel);
    std::optional<report::log_file> log;
    if (settings.logfile) log.emplace(*settings.logfile);
    form->discovery_start();
    const selection::selection selected = selection::select(registry, settings);
    report::listing_counts counts;
    for (const test_entry& entry : selected.tests) {
        form->discovered(entry.desc, "test");
        if (log) log->write_listed(entry.desc);
        ++counts.tests;
        if (entry.desc.ignore) ++counts.ignored;
    }
    form->discovery_finish(counts);
}

std::uint64_t clock_seed() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) {
        fail_main("Failed to get system time: the clock is set before 1970-01-01 00:00:00 UTC");
    }
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

bool run(const cli::run_settings& settings, const test_registry& registry,
         const cli::env_lookup& env, report::output_stream& out, terminal::terminal* term) {
    const auto threads = execution::thread_count(settings, env);
    if (const auto* message = std::get_if<std::string>(&threads)) fail_main(*message);
    const std::size_t thread_total = std::get<std::size_t>(threads);

    const bool colour =
        report::colour_flag(settings.colour, terminal::stdout_is_terminal(), settings.no_capture);
    report::channel channel(out, term, colour);
    auto form = report::make_run_report(settings, channel, thread_total > 1);
    std::optional<report::log_file> log;
    if (settings.logfile) log.emplace(*settings.logfile);

    const auto suite_start = std::chrono::steady_clock::now();
    execution::run_plan plan;
    selection::selection selected = selection::select(registry, settings);
    report::run_totals totals;
    totals.total = selected.tests.size();
    totals.filtered_out = selected.filtered_out;

    std::optional<std::uint64_t> seed = settings.shuffle_seed;
    if (!seed && settings.shuffle) seed = clock_seed();
    form->run_start(selected.tests.size(), seed);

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

    const execution::outcome_logger log_line =
        [&](const test_description& test, const report::outcome& result,
            std::optional<std::chrono::nanoseconds> duration) {
            if (log) log->write_outcome(test, result, duration);
        };
    {
        // Also without capture: the default handler would not write a failure text.
        const capture::terminate_hook hook;
        try {
            execution::run_tests(plan, *form, log_line, totals);
        } catch (const execution::spawn_failure& failure) {
            fail_main(failure.what());
        }
    }
    totals.duration = std::chrono::steady_clock::now() - suite_start;
    const bool succeeded = form->run_finish(totals);
    return succeeded;
}

}  // namespace

std::vector<std::string> arguments_from(int argc, char** argv) {
    capture::set_thread_name("main");
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        std::string arg(argv[i]);
        if (!is_utf8(arg)) {
            fail_main("argument " + std::to_string(i) + " is not valid UTF-8: " + utf8_lossy(arg));
        }
        args.push_back(std::move(arg));
    }
    return args;
}

void runner_main(const std::vector<std::string>& args, const test_registry& registry) {
    capture::set_thread_name("main");
    // A reader that went away must give a write error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    const cli::env_lookup env = cli::process_environment();

    const cli::parse_result parsed = cli::parse(args, env);
    if (const auto* error = std::get_if<cli::usage_error>(&parsed)) {
        const std::string text = "error: " + error->message + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        end_process(exit_failure);
    }
    if (const auto* failure = std::get_if<cli::setting_failure>(&parsed)) {
        fail_main(failure->message);
    }
    report::stdout_stream out;
    try {
        if (std::holds_alternative<cli::show_help>(parsed)) {
            out.write(cli::help_screen(args));
            out.flush();
            return;
        }
        const cli::run_settings& settings = std::get<cli::run_settings>(parsed);
        if (settings.logfile) {
            out.write(cli::logfile_warning);
            out.flush();
        }
        capture::install_stream_hook();
        const std::unique_ptr<terminal::terminal> term =
            terminal::set_up(out, cli::process_environment_bytes());
        if (settings.list) {
            list_tests(settings, registry, out, term.get());
            out.flush();  // the json form leaves its lines to the stream's buffering
            return;
        }
        const bool succeeded = run(settings, registry, env, out, term.get());
        out.flush();
        if (!succeeded) end_process(exit_failure);
    } catch (const report::io_error& error) {
        io_failure(error);
    }
}

}  // namespace runner
