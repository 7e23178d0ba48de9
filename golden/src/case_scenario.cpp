#include "golden/case_scenario.hpp"

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>

#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "golden/program_command.hpp"
#include "golden/project_root.hpp"
#include "golden/replacements.hpp"
#include "golden/sandbox.hpp"
#include "golden/scenario_checks.hpp"
#include "golden/step_failure.hpp"
#include "launch/process.hpp"

namespace golden {

// Copies the case's prepared home, cases/NAME.home/, into the sandbox home
// (copy_into_home); an entry that cannot be copied ends the scenario naming it.
void copy_prepared_home(const std::string& name, const fs::path& home, source_position where) {
    const std::string file = "cases/" + name + ".home";
    const fs::path from = golden_dir() / file;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(from, error))) return;
    try {
        copy_into_home(from, home);
    } catch (const home_copy_error& refused) {
        const std::string entry = refused.entry.empty() ? "" : "/" + slash_path(refused.entry);
        step_failed("cannot copy " + shown_golden_path(file + entry), refused.reason, where);
    }
}

text_replacements case_replacements(const case_definition& definition, const fs::path& home,
                                    const program_command& command) {
    text_replacements rules;
    for (const fs::path& path : {home, project_root()}) {
        const std::string name = path == home ? "HOME" : "ROOT";
        rules.add_value(path_text(path), name);
        if (slash_path(path) != path_text(path)) rules.add_value(slash_path(path), name);
    }
    // The tool as the output may show its path: where it was found, made
    // absolute, and the value as given when that is a path. A bare name (a
    // `rook` found on PATH) is a word of any text too, so it stays as it is.
    const std::string& program = command.program();
    try {
        const fs::path found = fs::absolute(launch::program_path(program)).lexically_normal();
        rules.add_value(path_text(found), "ROOK");
        rules.add_value(slash_path(found), "ROOK");
    } catch (const launch::start_error&) {
        // The run found the program; should a new search fail, only the
        // value as given below stands for it.
    }
    if (fs::path(program).has_parent_path()) {
        rules.add_value(program, "ROOK");
        for (const auto& [name, value] : command.env_changes()) {
            if (name == "ROOK") rules.add_value(value, "ROOK");
        }
    }
    for (const case_redaction& redaction : definition.redactions) {
        rules.add_pattern(redaction.compiled, redaction.name);
    }
    return rules;
}

void apply_case_settings(const case_definition& definition, program_command& command) {
    for (const case_env& variable : definition.env) command.env(variable.name, variable.value);
    if (definition.timeout) command.time_limit(*definition.timeout);
}

void check_after_last_run(const case_definition& definition, const fs::path& home,
                          const tool_run& last, const text_replacements& rules,
                          scenario_checks& check) {
    const auto at = [&](unsigned line) {
        return source_position{definition.path.c_str(), line, 1};
    };
    const std::string golden_name = "cases/" + definition.name;
    for (const case_check& c : definition.checks) {
        std::error_code unreadable;  // an entry whose metadata cannot be read does not exist
        switch (c.what) {
            case case_check::kind::stderr_contains:
                check.stderr_contains(
                    last, c.text,
                    definition.name + " stderr should contain '" + c.text + "', got: ", at(c.line));
                break;
            case case_check::kind::stdout_contains:
                check.stdout_contains(
                    last, c.text,
                    definition.name + " stdout should contain '" + c.text + "', got: ", at(c.line));
                break;
            case case_check::kind::file_exists:
                check.that(last, fs::exists(home / c.text, unreadable), "file-exists " + c.text,
                           at(c.line));
                break;
            case case_check::kind::file_absent:
                check.that(last,
                           fs::symlink_status(home / c.text, unreadable).type() ==
                               fs::file_type::not_found,
                           "file-absent " + c.text, at(c.line));
                break;
            case case_check::kind::file_equals:
                check.file_equals(last, home, c.text, golden_name + ".files/" + c.text, rules,
                                  at(c.line));
                break;
        }
    }
}

runner::test_entry settings_entry(std::shared_ptr<const case_definition> settings,
                                  std::shared_ptr<run_record> run,
                                  std::function<void(scenario_checks&)> body) {
    runner::test_description desc;
    desc.name = "golden_" + settings->name;
    desc.source_path = settings->path;
    desc.start_line = 1;
    desc.start_col = 1;
    desc.end_line = 1;
    desc.end_col = 1;
    desc.kind = runner::test_kind::integration;
    if (std::optional<std::string> reason = ignore_reason(*settings)) {
        desc.ignore = true;
        desc.ignore_message = std::move(reason);
    }
    runner::test_function function = [settings = std::move(settings), run = std::move(run),
                                      body = std::move(body),
                                      name = desc.name]() -> runner::test_result {
        run_scenario(*run, name, body, failure_texts::plain);
        return runner::status_result(0);
    };
    return {std::move(desc), std::move(function)};
}

namespace {

// The status lines of `statuses` as a golden value of the case file: the file
// with each saying the status its run ended with.
void record_statuses(const case_definition& definition,
                     const std::map<unsigned, std::int32_t>& statuses, const std::string& text,
                     const tool_run& run, scenario_checks& check) {
    const std::string file = "cases/" + definition.name + ".case";
    const source_position where{definition.path.c_str(), statuses.begin()->first, 1};
    std::string current;
    try {
        current = read_input_file(golden_dir() / file, max_case_file_bytes);
    } catch (const read_error& error) {
        step_failed("cannot read " + definition.path + " again", error.text, where);
    }
    std::string before;
    std::string after;
    for (const auto& [status_line, status] : statuses) {
        // A copy for the lambda: clang 14 does not capture a structured binding.
        const unsigned line = status_line;
        const auto run_of =
            std::find_if(definition.runs.begin(), definition.runs.end(),
                         [line](const case_run& r) { return r.status_line == line; });
        if (!before.empty()) {
            before += ", ";
            after += ", ";
        }
        before += "status " + std::to_string(run_of->status.value_or(0)) + " on line " +
                  std::to_string(line);
        after += "status " + std::to_string(status);
    }
    std::string accepted = with_statuses(current, statuses);
    check.golden_value(run, file, current, std::move(accepted), text, text, std::move(before),
                       std::move(after), where);
}

void run_case(const case_definition& definition, scenario_checks& check) {
    // The file's positions: a failure points at the directive's line, column 1.
    const auto at = [&](unsigned line) {
        return source_position{definition.path.c_str(), line, 1};
    };
    const sandbox home = sandbox_home(at(definition.runs.front().line));
    copy_prepared_home(definition.name, home.path(), at(definition.runs.front().line));
    std::optional<tool_run> last;
    // The status lines that their runs no longer hold: line -> the status the run ended with.
    std::map<unsigned, std::int32_t> statuses;
    for (const case_run& run : definition.runs) {
        // A case's runs work in its sandbox home, so that what a tool writes
        // under a relative path goes with the home.
        program_command command = rook_command(home.path());
        command.in_directory(home.path());
        std::string shown = "rook";
        for (const std::string& arg : run.args) {
            command.arg(arg);
            shown += " " + shell_word(arg);
        }
        apply_case_settings(definition, command);
        command.input(run.input);
        last = run_checked(command, "failed to run " + shown, at(run.line));
        if (&run == &definition.runs.back()) break;
        const std::int32_t expected = run.status.value_or(0);
        if (last->result.status && *last->result.status == expected) continue;
        // A status line is a golden value: the update mode records what the
        // run ended with, and the later runs go on.
        const bool recordable = run.status && last->result.status;
        if (recordable && check.mode() != update_mode::off) {
            statuses[run.status_line] = *last->result.status;
            continue;
        }
        std::string text = "the run on line " + std::to_string(run.line) + " " +
                           end_text(last->result.status, last->result.signal) + ", not " +
                           std::to_string(expected) + "\n" + run_context(*last);
        if (recordable) {
            text += "\n" + check.accept_line();
        } else if (last->result.status) {
            text += "\nto expect it, write 'status " + std::to_string(*last->result.status) +
                    "' on the line after line " + std::to_string(run.line);
        }
        runner::fail(text, at(run.status ? run.status_line : run.line));
    }
    const text_replacements rules = case_replacements(definition, home.path(), last->command);
    const std::string golden_name = "cases/" + definition.name;
    const case_run& final_run = definition.runs.back();
    check.exit_code(*last, golden_name, "exit code mismatch for " + definition.name,
                    at(final_run.line));
    std::string status_text;
    if (final_run.status && (!last->result.status || *last->result.status != *final_run.status)) {
        status_text = "the run on line " + std::to_string(final_run.line) + " " +
                      end_text(last->result.status, last->result.signal) + ", not " +
                      std::to_string(*final_run.status);
        // An end by a signal is never recorded.
        if (!last->result.status) {
            check.mismatch(*last, status_text, status_text, at(final_run.status_line));
        } else {
            statuses[final_run.status_line] = *last->result.status;
        }
    }
    if (!statuses.empty()) record_statuses(definition, statuses, status_text, *last, check);
    check.standard_output(*last, golden_name, rules, !definition.stdout_optional,
                          at(final_run.line));
    check.standard_error(*last, golden_name, &rules, definition.check_stderr, at(final_run.line));
    check_after_last_run(definition, home.path(), *last, rules, check);
}

}  // namespace

runner::test_entry case_entry(std::shared_ptr<const case_definition> definition,
                              std::shared_ptr<run_record> run) {
    const case_definition* read = definition.get();
    return settings_entry(std::move(definition), std::move(run),
                          [read](scenario_checks& check) { run_case(*read, check); });
}

}  // namespace golden
