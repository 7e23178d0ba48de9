// The runner's entry: command line → run settings → help, listing or run → exit
// status. The listing and the run have their own flows.
#include "runner/main.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "capture/sink.hpp"
#include "capture/thread_name.hpp"
#include "cli/help.hpp"
#include "cli/parse.hpp"
#include "execution/command_line.hpp"
#include "execution/end_requests.hpp"
#include "execution/host_files.hpp"
#include "execution/listing_flow.hpp"
#include "execution/process_end.hpp"
#include "execution/run_flow.hpp"
#include "output/file.hpp"
#include "output/stream.hpp"
#include "registration/registry.hpp"
#include "runner/text.hpp"
#include "settings/environment.hpp"
#include "settings/setup_error.hpp"
#include "terminal/setup.hpp"

namespace runner {
namespace {

// The suite's section of the help screen (set_help_section).
std::string& help_section() {
    static std::string section;
    return section;
}

// `doing`: what the program was doing ("printing the help", "listing tests"; a
// run's output errors say "listing tests" too, the one wording of runs and
// listings).
[[noreturn]] void io_failure(const output::io_error& error, const char* doing) {
    std::fflush(stdout);
    const std::string text =
        "error: io error when " + std::string(doing) + ": " + output::describe(error.code()) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    execution::end_process(exit_failure);
}

// A run that cannot start as asked (or whose last file cannot be written): the
// plain error line, as for a command-line problem; what the report wrote before
// stays in front of it.
[[noreturn]] void end_with_setup_error(output::output_stream& out, const std::string& message) {
    try {
        out.flush();
    } catch (const output::io_error&) {
        // The setup error is what this run ends with.
    }
    execution::end_with_error(message);
}

// The name that failure texts give the runner's own thread. Left in place until
// the very end: the thread refers to it while it runs.
const std::string& main_thread_name() {
    static const std::string* name = new std::string("main");
    return *name;
}

}  // namespace

std::vector<std::string> arguments_from(int argc, char** argv) {
    capture::set_thread_name(main_thread_name());
    // The failure text below is the same bytes on every system.
    output::use_binary_standard_streams();
    std::vector<std::string> args = execution::command_line_arguments(argc, argv);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!is_utf8(args[i])) {
            execution::fail_main("argument " + std::to_string(i) +
                                 " is not valid UTF-8: " + utf8_lossy(args[i]));
        }
    }
    return args;
}

void runner_main(const std::vector<std::string>& args, const test_registry& explicit_tests) {
    capture::set_thread_name(main_thread_name());
    output::use_binary_standard_streams();
    execution::watch_end_signals();
    execution::create_premature_exit_file();
    // A reader that went away must give a write error, not end the process.
    execution::ignore_broken_pipes();
    const settings::env_lookup env = settings::process_environment();
    test_registry combined;
    const test_registry& registry = registration::complete_registry(explicit_tests, combined);
    if (const auto duplicate = registration::duplicate_name(registry)) {
        execution::end_with_error(*duplicate);
    }
    output::stdout_stream out;

    const cli::parse_result parsed = cli::parse(args, env);
    if (const auto* error = std::get_if<cli::usage_error>(&parsed)) {
        end_with_setup_error(out, error->message);
    }
    if (const auto* failure = std::get_if<cli::setup_failure>(&parsed)) {
        end_with_setup_error(out, failure->message);
    }
    if (const auto* failure = std::get_if<cli::setting_failure>(&parsed)) {
        execution::fail_main(failure->message);
    }
    const char* doing = "printing the help";
    try {
        if (std::holds_alternative<cli::show_help>(parsed)) {
            out.write(cli::help_screen(args, help_section()));
            out.flush();
            execution::run_exit_hook();
            execution::remove_premature_exit_file();
            return;
        }
        const settings::run_settings& settings = std::get<settings::run_settings>(parsed);
        doing = "listing tests";
        if (settings.logfile) {
            out.write(cli::logfile_warning);
            out.flush();
            execution::append_warning_line(cli::logfile_warning);
        }
        capture::install_stream_hook();
        const std::unique_ptr<terminal::terminal> term = terminal::set_up(out, env);
        if (settings.list) {
            execution::list_tests(settings, registry, out, term.get());
            out.flush();  // the json form leaves its lines to the stream's buffering
            execution::run_exit_hook();
            execution::remove_premature_exit_file();
            return;
        }
        const bool succeeded =
            execution::run_selected_tests(settings, registry, env, out, term.get());
        out.flush();
        if (!succeeded) execution::end_process(exit_failure);
        execution::run_exit_hook();
        execution::remove_premature_exit_file();
    } catch (const output::io_error& error) {
        io_failure(error, doing);
    } catch (const settings::setup_error& error) {
        end_with_setup_error(out, error.what());
    }
}

void set_help_section(std::string text) {
    help_section() = std::move(text);
}

}  // namespace runner
