#include "golden/scenario_checks.hpp"

#include <algorithm>
#include <system_error>

#include "actual_outputs.hpp"
#include "golden/diff.hpp"
#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "golden/project_root.hpp"
#include "golden/sandbox.hpp"
#include "golden/tool_command.hpp"
#include "golden_match.hpp"

namespace golden {

namespace {

std::string without_final_feed(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// True when the golden file is missing (and so is to be created in update mode).
bool missing(std::string_view file) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(golden_dir() / file, error);
    return status.type() == fs::file_type::not_found;
}

// What the golden file holds now, for the review's diff; empty when it cannot be read.
std::string current_content(std::string_view file) {
    try {
        return read_input_file(golden_dir() / file);
    } catch (const read_error&) {
        return {};
    }
}

}  // namespace

tool_run run_checked(const tool_command& command, std::string_view text, source_position where) {
    return {command, run_step(command, text, where)};
}

tool_run rook_run(const fs::path& home, std::initializer_list<std::string_view> args,
                  source_position where) {
    tool_command command = rook_command(home);
    std::string text = "failed to run rook.sh";
    for (const std::string_view arg : args) {
        command.arg(std::string(arg));
        text += ' ';
        text += arg;
    }
    return run_checked(command, text, where);
}

std::string run_context(const tool_run& run) {
    // A run ended by a signal has no exit code: the -1 that stands for it is
    // named with the signal.
    const std::string ended = run.result.status ? "" : "\nexit code: " + exit_code_text(run.result);
    return "command: " + command_line(run.command) + ended + "\nstderr:\n" +
           without_final_feed(indented_block(decoded(run.result.err.text())));
}

std::string shown_golden_path(std::string_view file) {
    return slash_path((golden_dir() / file).lexically_relative(project_root()));
}

void scenario_checks::exit_code(const tool_run& run, std::string_view golden_name,
                                std::string_view message, source_position where) {
    const std::string file = std::string(golden_name) + ".exitcode";
    const int actual = run.result.exit_code();
    if (mode_ != update_mode::off) {
        if (!run.result.status) {
            // The -1 would pass every later run that any signal ends.
            runner::fail("nothing recorded: the tool " +
                             end_text(run.result.status, run.result.signal) +
                             ", and an end by a signal is never recorded as an exit code\n" +
                             run_context(run),
                         where);
        }
        const bool absent = missing(file);
        const std::int32_t golden = absent ? 0 : golden_exit_code(golden_name, where);
        records_.push_back({file, std::to_string(actual) + "\n", absent || golden != actual, absent,
                            absent ? std::string() : current_content(file),
                            absent ? "(missing)" : std::to_string(golden), std::to_string(actual),
                            where});
        return;
    }
    std::int32_t golden = 0;
    try {
        golden = golden_exit_code(golden_name, where);
    } catch (const runner::test_failure& failure) {
        if (!missing(file)) throw;
        missing_golden(run, file, failure.message(), std::to_string(actual) + "\n", where);
        return;
    }
    keep_failure(
        run, "exit code " + std::to_string(actual) + ", golden " + std::to_string(golden),
        [&] { runner::assert_eq(actual, golden, message, where); },
        [&] {
            // An end by a signal is never recorded, so it offers nothing to accept.
            return mismatch_detail{
                {}, run.result.status ? file : std::string(), std::to_string(actual) + "\n"};
        });
}

void scenario_checks::keep_failure(const tool_run& run, std::string label,
                                   const std::function<void()>& check,
                                   const std::function<mismatch_detail()>& detail) {
    try {
        check();
    } catch (const runner::test_failure& failure) {
        mismatch_detail more = detail ? detail() : mismatch_detail{};
        mismatches_.push_back({failure.message(), std::move(label), run_context(run),
                               std::move(more.diff), failure.where(), std::move(more.golden_file),
                               std::move(more.accepted), std::move(more.summary)});
    }
}

void scenario_checks::missing_golden(const tool_run& run, const std::string& file,
                                     const std::string& failure, std::string accepted,
                                     source_position where) {
    mismatches_.push_back({failure + "\nthe golden file is missing: the update mode creates it",
                           shown_golden_path(file) + " is missing",
                           run_context(run),
                           {},
                           where,
                           file,
                           std::move(accepted)});
}

void scenario_checks::golden_text(const tool_run& run, const std::string& file,
                                  std::string_view actual_text, const text_replacements* rules,
                                  bool required, std::string_view label, std::string_view message,
                                  source_position where) {
    const bool absent = missing(file);
    if (absent && !required) return;
    // The output as it was read, or its redacted copy where replacements apply.
    std::string_view actual = actual_text;
    std::string redacted;
    if (rules != nullptr) {
        try {
            redacted = rules->apply(actual_text);
        } catch (const replacement_error& error) {
            step_failed("cannot redact the output for " + shown_golden_path(file), error.what(),
                        where);
        }
        actual = redacted;
    }
    // Literal golden lines are compared with the output as it was read.
    const output_text output{actual, actual_text,
                             rules != nullptr ? rules->placeholders() : std::vector<std::string>{}};
    const auto matches = [&](const std::string& golden) {
        return rules != nullptr ? text_matches(golden, output) : golden == actual;
    };
    // What the golden file is to hold to accept the output.
    const auto accepting = [&](const std::string& golden) {
        return rules != nullptr ? golden_rerecorded(golden, output) : std::string(actual);
    };
    if (mode_ != update_mode::off) {
        const std::string golden = absent ? std::string() : golden_file(file, where);
        const bool differs = absent || !matches(golden);
        std::string content = differs ? accepting(golden) : golden;
        std::string after = std::to_string(content.size()) + " bytes";
        records_.push_back({file, std::move(content), differs, absent, golden,
                            absent ? "(missing)" : std::to_string(golden.size()) + " bytes",
                            std::move(after), where});
        return;
    }
    std::string golden;
    try {
        golden = golden_file(file, where);
    } catch (const runner::test_failure& failure) {
        if (!absent) throw;
        missing_golden(run, file, failure.message(), accepting({}), where);
        return;
    }
    if (matches(golden)) return;
    const runner::bytes actual_bytes(actual.begin(), actual.end());
    const runner::bytes golden_bytes(golden.begin(), golden.end());
    keep_failure(
        run, std::string(label) + " differs",
        [&] {
            if (message.empty()) {
                runner::assert_eq(actual_bytes, golden_bytes, where);
            } else {
                runner::assert_eq(actual_bytes, golden_bytes, message, where);
            }
        },
        [&] {
            const std::string shown_golden =
                rules != nullptr ? golden_as_matched(golden, output) : golden;
            return mismatch_detail{
                without_final_feed(unified_diff(shown_golden, actual,
                                                "golden " + shown_golden_path(file), "actual")),
                file, accepting(golden),
                std::string(label) + " differs from " + shown_golden_path(file)};
        });
}

void scenario_checks::standard_output(const tool_run& run, std::string_view golden_name,
                                      source_position where) {
    golden_text(run, std::string(golden_name) + ".stdout", run.result.out.text(), nullptr, true,
                "stdout", {}, where);
}

void scenario_checks::standard_output(const tool_run& run, std::string_view golden_name,
                                      const text_replacements& rules, source_position where) {
    golden_text(run, std::string(golden_name) + ".stdout", run.result.out.text(), &rules, true,
                "stdout", {}, where);
}

void scenario_checks::standard_error(const tool_run& run, std::string_view golden_name,
                                     const text_replacements* rules, bool required,
                                     source_position where) {
    const std::string file = std::string(golden_name) + ".stderr";
    golden_text(run, file, run.result.err.text(), rules, required, "stderr",
                "standard error differs from " + shown_golden_path(file), where);
}

void scenario_checks::file_equals(const tool_run& run, const fs::path& home, std::string_view shown,
                                  const std::string& golden_file_name,
                                  const text_replacements& rules, source_position where) {
    std::string content;
    try {
        content = read_home_file(home, shown);
    } catch (const read_error& error) {
        mismatch(run, "file-equals " + std::string(shown) + ": " + error.text,
                 "file " + std::string(shown) + ": " + error.text, where);
        return;
    }
    // A file without a NUL byte is a text, compared as standard output is
    // (whatever its bytes, and in either mode); a golden file that holds a NUL
    // byte matches no such text. A file with one is compared byte for byte.
    const bool as_text_file = content.find('\0') == std::string::npos;
    golden_text(run, golden_file_name, content, as_text_file ? &rules : nullptr, true,
                "file " + std::string(shown), "file-equals " + std::string(shown), where);
}

void scenario_checks::mismatch(const tool_run& run, std::string text, std::string label,
                               source_position where) {
    mismatches_.push_back({std::move(text), std::move(label), run_context(run), {}, where});
}

void scenario_checks::stderr_contains(const tool_run& run, std::string_view marker,
                                      std::string_view message_head, source_position where) {
    keep_failure(run, "stderr lacks '" + std::string(marker) + "'", [&] {
        assert_contains(decoded(run.result.err.text()), marker, message_head, where);
    });
}

void scenario_checks::that(const tool_run& run, bool condition, std::string_view condition_text,
                           source_position where) {
    keep_failure(run, "assertion failed: " + std::string(condition_text),
                 [&] { runner::assert_that(condition, condition_text, where); });
}

void scenario_checks::finish() const {
    if (mismatches_.empty()) return;
    const check_mismatch& first = mismatches_.front();
    std::string text = first.text + "\n";
    for (std::size_t i = 1; i < mismatches_.size(); ++i) {
        text += "also: " + mismatches_[i].label + "\n";
    }
    text += first.context;
    // The diffs come after the context; the reports are told where they start.
    runner::failure_details details{first.summary};
    bool golden_mismatch = false;
    for (const check_mismatch& m : mismatches_) {
        golden_mismatch = golden_mismatch || !m.golden_file.empty();
        if (m.diff.empty()) continue;
        text += "\n";
        if (details.diff_length == 0) details.diff_offset = text.size();
        text += m.diff;
        details.diff_length = text.size() - details.diff_offset;
    }
    if (golden_mismatch && !place_.name.empty()) {
        const std::string program =
            place_.settings != nullptr ? place_.settings->program : "build/golden_rook";
        text += "\nto accept the actual output: GOLDEN_ROOK_UPDATE=1 " + shell_word(program) +
                " --exact " + place_.name;
    }
    if (golden_mismatch && place_.settings != nullptr && place_.settings->actual_dir) {
        std::string problems;
        for (const check_mismatch& m : mismatches_) {
            if (m.golden_file.empty()) continue;
            // The path as the file system names it, not as it is shown: a '\'
            // stays a name's byte where it is not a separator.
            const fs::path relative =
                (golden_dir() / m.golden_file).lexically_relative(project_root());
            if (const auto problem = leave_actual_output(*place_.settings->actual_dir, relative,
                                                         m.accepted, text + "\n")) {
                problems += "\n" + *problem;
            }
        }
        text += problems;
    }
    runner::fail(text, std::move(details), first.where);
}

std::string written_line(const std::string& file, bool created, const std::string& before,
                         const std::string& after) {
    if (created) return "created " + shown_golden_path(file) + ": " + after;
    return "updated " + shown_golden_path(file) + ": " + before + " -> " + after;
}

void run_scenario(update_mode mode, const std::function<void(scenario_checks&)>& body) {
    suite_settings settings;
    settings.mode = mode;
    run_record run(std::move(settings));
    run_scenario(run, {}, body);
}

void run_scenario(run_record& run, std::string_view name,
                  const std::function<void(scenario_checks&)>& body) {
    const update_mode mode = run.settings().mode;
    if (!name.empty()) run.scenario_started(name);
    const scenario_place place{std::string(name), &run.settings()};
    const auto run_body = [&](scenario_checks& checks) {
        scenario_homes homes;
        try {
            body(checks);
            checks.finish();
        } catch (const runner::test_failure& failure) {
            const std::optional<home_failure> left = homes.close();
            if (!left) throw;
            throw runner::test_failure(failure.message() + "\n" + left->text, failure.where(),
                                       failure.details());
        }
        if (const std::optional<home_failure> left = homes.close()) {
            runner::fail(left->text, left->where);
        }
    };
    scenario_checks first(mode, place);
    run_body(first);
    const auto& records = first.records();
    if (std::none_of(records.begin(), records.end(), [](const auto& r) { return r.differs; })) {
        return;
    }
    scenario_checks second(mode, place);
    run_body(second);

    // Only what both runs agree on is recorded.
    std::string disagreement;
    const source_position* first_where = nullptr;
    const auto& again = second.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const golden_record& one = records[i];
        if (i < again.size() && again[i].file == one.file && again[i].content == one.content) {
            continue;
        }
        if (first_where == nullptr) first_where = &one.where;
        disagreement += "\n" + shown_golden_path(one.file) + ":";
        if (i >= again.size() || again[i].file != one.file) {
            disagreement += " checked in the first run only";
        } else if (one.file.ends_with(".exitcode")) {
            disagreement +=
                " " + one.after + " in the first run, " + again[i].after + " in the second";
        } else {
            disagreement += "\n" + without_final_feed(unified_diff(one.content, again[i].content,
                                                                   "first run", "second run"));
        }
    }
    if (records.size() < again.size() && first_where == nullptr) {
        first_where = &again[records.size()].where;
        disagreement += "\n" + shown_golden_path(again[records.size()].file) +
                        ": checked in the second run only";
    }
    if (first_where != nullptr) {
        runner::fail(
            "nothing recorded: the tool's results differ between two runs in fresh sandbox homes" +
                disagreement,
            *first_where);
    }

    if (mode == update_mode::review) {
        std::vector<pending_change> changes;
        for (const golden_record& record : records) {
            if (!record.differs) continue;
            changes.push_back({record.file, record.old_content, record.content, record.absent,
                               record.before, record.after});
        }
        run.add_pending(std::move(changes));
        return;
    }

    // The scenario's files are written all or none.
    std::vector<const golden_record*> differing;
    std::vector<file_write> writes;
    for (const golden_record& record : records) {
        if (!record.differs) continue;
        differing.push_back(&record);
        writes.push_back({golden_dir() / record.file, record.content});
    }
    try {
        // A file golden of a case may stand in folders not made yet.
        for (const file_write& write : writes) {
            std::error_code made;
            fs::create_directories(write.path.parent_path(), made);
        }
        write_all_atomically(writes);
    } catch (const file_write_error& error) {
        const golden_record& failed = *differing[error.index()];
        step_failed("cannot record " + shown_golden_path(failed.file), describe(error),
                    failed.where);
    }
    for (const golden_record* record : differing) {
        tell_suite_stderr(
            written_line(record->file, record->absent, record->before, record->after));
        if (record->absent) run.note_created(shown_golden_path(record->file));
    }
}

}  // namespace golden
