#include "golden/transcript_scenario.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "direct_command.hpp"
#include "golden/case_scenario.hpp"
#include "golden/diff.hpp"
#include "golden/file_parts.hpp"
#include "golden/platform.hpp"
#include "golden/program_command.hpp"
#include "golden/run_step.hpp"
#include "golden/sandbox.hpp"
#include "golden/scenario_checks.hpp"
#include "golden/transcript_rewrite.hpp"
#include "golden_match.hpp"
#include "launch/process.hpp"
#include "transcript_shell.hpp"
#include "varying_lines.hpp"

namespace golden {

namespace {

std::string without_final_feed(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The program that `rook` stands for in the transcript's commands: a path made
// absolute, as the commands run in the home; a bare name looked up on PATH, as
// for case runs.
std::string transcript_tool(const program_command& tool) {
    std::string program = tool.program();
    if (fs::path(program).has_parent_path()) program = path_text(fs::absolute(program));
    return program;
}

// The environment of the transcript's commands: the sandbox environment of
// `tool`, and the transcript's `env` settings.
environment_changes transcript_environment(const program_command& tool,
                                           const transcript_definition& transcript) {
    environment_changes changes = tool.env_changes();
    for (const case_env& variable : transcript.settings.env) {
        changes.emplace_back(variable.name, variable.value);
    }
    return changes;
}

// The run of a command that is `rook` and plain words, which bash would only
// replace itself with the tool for: the tool started itself, with the arguments
// and environment bash would give it, where it can be (the tool named by a
// path, an environment that makes bash read nothing more); else a `bash -c`
// that replaces itself with the tool. None for any other command, which runs
// in the transcript's shell.
std::optional<program_command> plain_run(const std::string& program, environment_changes changes,
                                         const fs::path& home, const std::string& home_directory,
                                         const transcript_definition& transcript,
                                         const transcript_command& command) {
    if (!plain_tool_words(command.text)) return std::nullopt;
    const std::optional<direct_command> direct =
        fs::path(program).has_parent_path() ? direct_tool_command(command.text) : std::nullopt;
    const std::optional<shell_changes> shell_set =
        direct ? shell_environment(home_directory, changes,
                                   [](const std::string& name) -> std::optional<std::string> {
                                       const char* value = std::getenv(name.c_str());
                                       if (value == nullptr) return std::nullopt;
                                       return std::string(value);
                                   })
               : std::nullopt;
    program_command run(shell_set ? program : std::string("bash"));
    if (shell_set) {
        for (const std::string& arg : direct->args) run.arg(arg);
        for (const auto& [name, value] : *shell_set) {
            if (value) {
                changes.emplace_back(name, *value);
            } else {
                run.env_removed(name);
            }
        }
        run.error_on_output();
    } else {
        // The same words, with nothing between bash and the tool.
        run.arg("-c").arg("exec 2>&1\nexec " + shell_word(program) +
                          command.text.substr(std::string_view("rook").size()));
    }
    for (auto& [name, value] : changes) run.env(std::move(name), std::move(value));
    if (transcript.settings.timeout) run.time_limit(*transcript.settings.timeout);
    run.in_home(home);
    run.in_directory(home);
    return run;
}

// A command's expected lines (without "[N]") and status as the update line
// shows them: "2 lines, exit status 3".
std::string result_text(std::string_view lines, std::int32_t status) {
    std::size_t count = 0;
    for (const char c : lines) count += c == '\n' ? 1 : 0;
    return std::to_string(count) + (count == 1 ? " line" : " lines") + ", exit status " +
           std::to_string(status);
}

// What one command met.
struct command_result {
    const transcript_command* command = nullptr;
    std::string section;  // its part of the failure text; empty when it matched
    std::string rerecorded;
    std::int32_t status = 0;
    bool differs = false;
    bool signalled = false;
};

void run_transcript(const transcript_definition& transcript, scenario_checks& check) {
    const case_definition& settings = transcript.settings;
    const auto at = [&](unsigned line) { return source_position{settings.path.c_str(), line, 1}; };
    const sandbox home = sandbox_home(at(transcript.commands.front().line));
    if (transcript.prepared_home) {
        copy_prepared_home(settings.name, home.path(), at(transcript.commands.front().line));
    }
    const program_command tool = rook_command(home.path());
    const text_replacements rules = case_replacements(settings, home.path(), tool);
    const std::vector<std::string> placeholders = rules.placeholders();
    const update_mode mode = check.mode();
    std::vector<command_result> results;
    // The home as a shell in it names its directory.
    const std::string home_directory = path_text(fs::canonical(home.path()));
    const std::string program = transcript_tool(tool);
    const environment_changes changes = transcript_environment(tool, transcript);
    transcript_shell shell({program, changes, home.path()});
    std::optional<tool_run> last;
    for (const transcript_command& command : transcript.commands) {
        const std::string position = settings.path + ":" + std::to_string(command.line);
        const std::string failed = "failed to run " + position + ": " + command.shown;
        if (std::optional<program_command> alone =
                plain_run(program, changes, home.path(), home_directory, transcript, command)) {
            last = run_checked(*alone, failed, at(command.line));
        } else {
            // As the transcript's shell runs it, for the failure texts.
            program_command shown("bash");
            shown.arg("-c").arg(command.text);
            program_result result = run_step(
                shown, [&] { return shell.run(command.text, settings.timeout); }, failed,
                at(command.line));
            last = tool_run{std::move(shown), std::move(result)};
        }
        const program_result& result = last->result;
        if (!result.status && mode != update_mode::off) {
            runner::fail("nothing recorded: the command on line " + std::to_string(command.line) +
                             " " + end_text(result.status, result.signal) +
                             ", and an end by a signal is never recorded as an exit status",
                         at(command.line));
        }
        std::string merged(result.out.text());
        merged.append(result.err.text());
        const std::string raw = with_final_feed(merged);
        std::string redacted;
        try {
            redacted = rules.apply(raw);
        } catch (const replacement_error& error) {
            step_failed("cannot redact the output for " + position, error.what(), at(command.line));
        }
        const transcript_output output{redacted, raw, placeholders};
        const std::int32_t status = result.status.value_or(-1);
        command_result met{&command, {}, {}, status, false};
        met.signalled = !result.status;
        met.differs = met.signalled || !command_matches(command, output, status);
        if (met.differs) {
            met.rerecorded = rerecorded_expected(command, output, status);
            std::string section = position + ": " + command.shown;
            const std::string diff = unified_diff(
                golden_as_matched(command.expected, output_text{redacted, raw, placeholders}),
                redacted, "golden", "actual");
            if (!diff.empty()) section += "\n" + without_final_feed(diff);
            if (!result.status) {
                section += "\nthe command " + end_text(result.status, result.signal) +
                           ", expected exit status " + std::to_string(command.status);
            } else if (status != command.status) {
                section += "\nexit status " + std::to_string(status) + ", expected " +
                           std::to_string(command.status);
            }
            met.section = std::move(section);
        }
        results.push_back(std::move(met));
    }

    const std::string& whole = *transcript.text;
    if (mode != update_mode::off) {
        for (const command_result& met : results) {
            const transcript_command& command = *met.command;
            const std::string old_part = whole.substr(command.offset, command.length);
            const std::string before = "line " + std::to_string(command.line) + ": " +
                                       result_text(command.expected, command.status);
            std::string_view written = met.rerecorded;
            if (met.differs && met.status != 0) {  // its last line is "[N]"
                written.remove_suffix(written.size() - written.rfind('[', written.size()));
            }
            // A line recorded as it came may hold what varies between runs.
            std::vector<std::string> notes;
            if (met.differs) {
                const auto first_line = static_cast<unsigned>(
                    1 + std::count(whole.begin(), whole.begin() + command.offset, '\n'));
                notes = varying_line_notes(settings.path, written, first_line);
            }
            check.add_record(
                {transcript.golden_file, met.differs ? met.rerecorded : old_part, met.differs,
                 false, old_part, before, met.differs ? result_text(written, met.status) : before,
                 at(command.line),
                 file_part{transcript.text, command.offset, command.length, command.line},
                 std::move(notes)});
        }
    } else {
        std::vector<file_part> parts;
        std::vector<part_replacement> replacements;
        parts.reserve(results.size());
        for (const command_result& met : results) {
            if (!met.differs) continue;
            parts.push_back(
                {transcript.text, met.command->offset, met.command->length, met.command->line});
        }
        std::size_t next = 0;
        for (const command_result& met : results) {
            if (met.differs) replacements.push_back({&parts[next++], met.rerecorded});
        }
        const std::string accepted = with_parts(whole, replacements);
        // An end by a signal is never recorded, so such a run offers nothing to accept.
        const bool acceptable =
            std::none_of(results.begin(), results.end(),
                         [](const command_result& met) { return met.signalled; });
        bool first = true;
        for (const command_result& met : results) {
            if (!met.differs) continue;
            const std::string position = settings.path + ":" + std::to_string(met.command->line);
            check_mismatch failed{
                first ? "the transcript differs at " + position + ": " + met.command->shown
                      : std::string(),
                position + ": " + met.command->shown,
                {},
                met.section,
                at(met.command->line)};
            if (first && acceptable) {
                failed.golden_file = transcript.golden_file;
                failed.accepted = accepted;
            }
            if (first) {
                failed.summary = "the transcript differs at " + position;
            }
            check.add_mismatch(std::move(failed));
            first = false;
        }
    }
    check_after_last_run(settings, home.path(), *last, rules, check);
}

// Where bash is looked for, once: none found registers transcripts as ignored.
const std::optional<std::string>& bash_missing() {
    static const std::optional<std::string> missing = []() -> std::optional<std::string> {
        try {
            launch::program_path("bash");
            return std::nullopt;
        } catch (const launch::start_error&) {
            return "no bash on PATH: a transcript's commands are bash command lines";
        }
    }();
    return missing;
}

}  // namespace

runner::test_entry transcript_entry(std::shared_ptr<const transcript_definition> transcript,
                                    std::shared_ptr<run_record> run) {
    const transcript_definition* read = transcript.get();
    // The settings share the transcript's ownership.
    auto settings = std::shared_ptr<const case_definition>(std::move(transcript), &read->settings);
    runner::test_entry entry =
        settings_entry(std::move(settings), std::move(run),
                       [read](scenario_checks& check) { run_transcript(*read, check); });
    if (!entry.desc.ignore && bash_missing()) {
        entry.desc.ignore = true;
        entry.desc.ignore_message = *bash_missing();
    }
    return entry;
}

}  // namespace golden
