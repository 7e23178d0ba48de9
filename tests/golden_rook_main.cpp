// The suite program: checks its own settings (the re-recording switch, the limits
// of a tool run, the actual-output folder, the case files) before anything runs,
// makes sure whatever it leaves running or on disk goes when it ends, hands its
// command line and the registry of the scenarios to the runner, and does the
// run's end: obsolete golden files, the review of pending changes, the reminder
// about created files.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "golden/case_file.hpp"
#include "golden/live_registry.hpp"
#include "golden/platform.hpp"
#include "golden/review.hpp"
#include "golden/run_end.hpp"
#include "golden/suite_settings.hpp"
#include "golden/time_limit.hpp"
#include "golden_rook.hpp"
#include "runner/exit_hook.hpp"
#include "runner/main.hpp"
#include "runner/runner.hpp"

namespace {

// The suite's own part of the help screen, after the runner's options.
constexpr const char* suite_help =
    R"(Golden suite (checks the tool against the golden files in tests/golden/rook/):
    tests/golden/rook/cases/NAME.case
                        A case, scenario golden_NAME: directives, one a line,
                        such as `$ rook ARGS` (a run with literal words),
                        `status N`, `env NAME=VALUE`, `redact NAME PATTERN`,
                        `skip REASON`, `timeout SECONDS`; its golden files
                        beside it: NAME.exitcode, NAME.stdout, NAME.stderr,
                        NAME.home/ (copied in), NAME.files/ (compared)
    tests/golden/rook/cases/NAME.md
                        A transcript, scenario golden_NAME: `console` blocks
                        of `$ COMMAND` lines (bash command lines, `rook` the
                        tool; `> ` lines continue one), each followed by its
                        expected output (`[N]` last for a non-zero status);
                        settings as `<!-- golden: redact NAME PATTERN -->`
    tests/golden/rook/documents
                        Markdown files elsewhere checked as transcripts, one
                        path from the project root a line

Environment:
    GOLDEN_ROOK_UPDATE=1|review|always
                        Re-record the golden files that differ: 1 writes them,
                        review asks about each change on the terminal, always
                        also writes where CI is set
    GOLDEN_ROOK_ACTUAL_DIR=DIR
                        Leave the actual outputs of failed golden checks under
                        DIR (default: TEST_UNDECLARED_OUTPUTS_DIR)
    GOLDEN_ROOK_TIMEOUT=SECONDS
                        The time limit of each tool run (such as 30 or 2.5;
                        a case's `timeout` takes its place)
    ROOK_BINARY=PATH    The tool to check (default: target/debug/rook.exe)
)";

}  // namespace

int main(int argc, char** argv) {
    golden::keep_tool_ends();
    runner::test_registry registry;
    std::shared_ptr<golden::run_record> run;
    golden::golden_inventory reads;
    try {
        golden::tool_time_limit();
        golden::tool_grace();
        golden::tool_output_limit();
        run = std::make_shared<golden::run_record>(
            golden::read_suite_settings(argc > 0 ? argv[0] : "golden_rook"));
        // The case files are read once, for the registry and for what it reads.
        std::vector<golden::case_definition> cases =
            golden::load_cases(golden::golden_dir() / "cases", golden::shown_golden_path("cases"));
        std::vector<golden::transcript_definition> transcripts = load_transcripts(cases);
        reads = golden_reads(cases, transcripts);
        registry = golden_registry(run, std::move(cases), std::move(transcripts));
    } catch (const golden::time_limit_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return runner::exit_failure;
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return runner::exit_failure;
    } catch (const golden::suite_setting_error& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return runner::exit_failure;
    } catch (const golden::case_file_error& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return runner::exit_failure;
    }
    golden::live_registry::instance().adopt_orphans();
    // The runner does the hook on this thread when the run has ended (after its
    // report), and on a thread of its own when an end signal came: then only
    // the tools and homes go.
    const std::thread::id main_thread = std::this_thread::get_id();
    int status = runner::exit_success;
    const std::size_t scenario_count = registry.size();
    runner::set_exit_hook([&] {
        if (std::this_thread::get_id() == main_thread) {
            // The review speaks with the person on the terminal, whatever
            // standard output is; no other mode opens it.
            const golden::person_terminal terminal(run->settings().mode ==
                                                   golden::update_mode::review);
            golden::terminal_buffer buffer(terminal);
            std::ostream out(&buffer);
            // An end signal during the review ends the wait for an answer; the
            // process then ends by the signal once this hook has returned.
            golden::answer_input answers(terminal.input());
            std::istream in(&answers);
            std::atomic<const char*> ending{nullptr};
            const runner::end_signal_notice notice([&](const char* signal) {
                ending = signal;
                answers.wake();
            });
            status = golden::finish_run(*run, scenario_count, reads, in, out,
                                        golden::review_in_colour(), [&] { return ending.load(); });
        }
        golden::live_registry::instance().end();
    });
    runner::set_help_section(suite_help);
    runner::runner_main(runner::arguments_from(argc, argv), registry);
    return status;
}
