/*
 * Checks a tool's results against golden files and, in the update modes, gathers what those files
 * should hold. With updating off, failed checks collect in mismatches_ and finish reports them
 * together; in the update modes golden comparisons go to records_ instead. run_scenario runs the
 * body once, and again in fresh homes when a record differs, and takes the new contents only if
 * both runs agree. They are written at once or, in review mode, left with the run record. Checks
 * without a golden file fail in every mode, and a scenario that fails one records nothing.
 */
#include "golden/scenario_checks.hpp"

#include <algorithm>
#include <system_error>

#include "failure_text.hpp"
#include "golden/diff.hpp"
#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "golden/program_command.hpp"
#include "golden/project_root.hpp"
#include "golden/sandbox.hpp"
#include "golden_comparison.hpp"
#include "golden_recorder.hpp"
#include "varying_lines.hpp"

namespace golden {

namespace {

std::string without_final_feed(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// True when the golden file is missing (and so is to be created in update mode).
bool missing(std::string_view file) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // present, and so does a path whose state cannot be read.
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

tool_run run_checked(const program_command& command, std::string_view text, source_position where) {
    return {command, run_step(command, text, where)};
}

tool_run rook_run(const fs::path& home, std::initializer_list<std::string_view> args,
                  source_position where) {
    program_command command = rook_command(home);
    // The failure text grows with the arguments: "list" and "--all" give "failed to run rook.sh
    // list --all".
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

// The golden exit code has a file of its own, the golden name with .exitcode added. An update mode
// records the code and returns; with updating off it is compared and a difference is collected.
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
        // The 0 only fills the place of a missing golden code. absent by itself makes the record
        // differ, so a first exit code of 0 is recorded too.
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
        // A failure while the file is there ends the scenario at once; only a missing file is
        // collected, together with the code to accept.
        if (!missing(file)) throw;
        missing_golden(run, file, failure.message(), std::to_string(actual) + "\n", where);
        return;
    }
    const bool plain = place_.texts == failure_texts::plain;
    const std::string values = std::to_string(actual) + ", golden " + std::to_string(golden);
    keep_failure(
        run, (plain ? "exit status " : "exit code ") + values,
        [&] {
            if (plain && actual != golden) runner::fail("exit status " + values, where);
            runner::assert_eq(actual, golden, message, where);
        },
        [&] {
            // An end by a signal is never recorded, so it offers nothing to accept.
            return mismatch_detail{
                {}, run.result.status ? file : std::string(), std::to_string(actual) + "\n"};
        });
}

// Runs check and turns its test failure into an entry of mismatches_, so the scenario goes on to
// its later checks. Other exceptions pass through. detail is called only after a failure and may
// be empty, for checks that have no diff and nothing to accept.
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

// Compares one text with its golden file for the output, error and file checks. compare_golden
// does the comparing; the rest turns its result into a record, a missing-file entry or a mismatch,
// depending on the mode.
void scenario_checks::golden_text(const tool_run& run, const golden_data& data,
                                  std::string_view actual_text, std::string_view label,
                                  std::string_view message, source_position where) {
    const golden_comparison compared = compare_golden(data, actual_text, where);
    // An absent file that is not required passes in every mode, so an update run does not create
    // it either.
    if (compared.absent && !data.required) return;
    if (mode_ != update_mode::off) {
        const bool differs = compared.mismatch.has_value();
        // Without a mismatch the golden text itself is recorded, so an unchanged text still takes
        // part in the comparison of the two runs.
        std::string content = differs ? compared.mismatch->accepted : compared.golden;
        std::string after = std::to_string(content.size()) + " bytes";
        // A text recorded as it came may hold what varies between runs.
        std::vector<std::string> notes;
        if (differs && data.kind == golden_data::form::text) {
            notes = varying_line_notes(data.file, content);
        }
        records_.push_back(
            {data.file, std::move(content), differs, compared.absent, compared.golden,
             compared.absent ? "(missing)" : std::to_string(compared.golden.size()) + " bytes",
             std::move(after), where, std::nullopt, std::move(notes)});
        return;
    }
    if (!compared.mismatch) return;
    const golden_mismatch& mismatch = *compared.mismatch;
    if (compared.absent) {
        try {
            // Called for the failure it throws, whose message becomes the entry's text. Should it
            // return, the comparison below goes on.
            golden_file(data.file, where);
        } catch (const runner::test_failure& failure) {
            missing_golden(run, data.file, failure.message(), mismatch.accepted, where);
            return;
        }
    }
    // compared is the text set against the golden file, accepted the one that would be written to
    // it. The assertion uses the first, and the mismatch entry carries the second.
    const runner::bytes actual_bytes(mismatch.compared.begin(), mismatch.compared.end());
    const runner::bytes golden_bytes(compared.golden.begin(), compared.golden.end());
    const std::string summary =
        std::string(label) + " differs from " + shown_golden_path(data.file);
    keep_failure(
        run, place_.texts == failure_texts::plain ? summary : std::string(label) + " differs",
        [&] {
            // Fails without comparing again, since the mismatch is already known here.
            if (place_.texts == failure_texts::plain) runner::fail(summary, where);
            if (message.empty()) {
                runner::assert_eq(actual_bytes, golden_bytes, where);
            } else {
                runner::assert_eq(actual_bytes, golden_bytes, message, where);
            }
        },
        [&] {
            return mismatch_detail{mismatch.diff, data.file, mismatch.accepted, summary};
        });
}

void scenario_checks::standard_output(const tool_run& run, std::string_view golden_name,
                                      source_position where) {
    golden_text(run, {std::string(golden_name) + ".stdout"}, run.result.out.text(), "stdout", {},
                where);
}

void scenario_checks::standard_output(const tool_run& run, std::string_view golden_name,
                                      const text_replacements& rules, bool required,
                                      source_position where) {
    golden_text(run,
                {std::string(golden_name) + ".stdout", golden_data::form::text, rules, required},
                run.result.out.text(), "stdout", {}, where);
}

void scenario_checks::standard_error(const tool_run& run, std::string_view golden_name,
                                     const text_replacements* rules, bool required,
                                     source_position where) {
    const std::string file = std::string(golden_name) + ".stderr";
    golden_data data{file, golden_data::form::bytes, {}, required};
    // A null pointer asks for a comparison of the bytes as they are; a given set of rules, even an
    // empty one, makes it a text comparison.
    if (rules != nullptr) {
        data.kind = golden_data::form::text;
        data.rules = *rules;
    }
    golden_text(run, data, run.result.err.text(), "stderr",
                "standard error differs from " + shown_golden_path(file), where);
}

void scenario_checks::file_equals(const tool_run& run, const fs::path& home, std::string_view shown,
                                  const std::string& golden_file_name,
                                  const text_replacements& rules, source_position where) {
    std::string content;
    try {
        content = read_home_file(home, shown);
    } catch (const read_error& error) {
        // Collected in every mode: in an update mode finish then fails, and the scenario records
        // nothing.
        mismatch(run, "file-equals " + std::string(shown) + ": " + error.text,
                 "file " + std::string(shown) + ": " + error.text, where);
        return;
    }
    // A file without a NUL byte is a text, compared as standard output is
    // (whatever its bytes, and in either mode); a golden file that holds a NUL
    // byte matches no such text. A file with one is compared byte for byte.
    golden_data data{golden_file_name};
    if (content.find('\0') == std::string::npos) {
        data.kind = golden_data::form::text;
        data.rules = rules;
    }
    golden_text(run, data, content, "file " + std::string(shown),
                "file-equals " + std::string(shown), where);
}

void scenario_checks::mismatch(const tool_run& run, std::string text, std::string label,
                               source_position where) {
    mismatches_.push_back({std::move(text), std::move(label), run_context(run), {}, where});
}

// assert_contains throws when the marker is not in the decoded stream, and keep_failure collects
// that. No detail is passed, so the entry offers nothing to accept.
void scenario_checks::stderr_contains(const tool_run& run, std::string_view marker,
                                      std::string_view message_head, source_position where) {
    keep_failure(run, "stderr lacks '" + std::string(marker) + "'", [&] {
        assert_contains(decoded(run.result.err.text()), marker, message_head, where);
    });
}

void scenario_checks::stdout_contains(const tool_run& run, std::string_view marker,
                                      std::string_view message_head, source_position where) {
    keep_failure(run, "stdout lacks '" + std::string(marker) + "'", [&] {
        assert_contains(decoded(run.result.out.text()), marker, message_head, where);
    });
}

void scenario_checks::that(const tool_run& run, bool condition, std::string_view condition_text,
                           source_position where) {
    keep_failure(run, "assertion failed: " + std::string(condition_text),
                 [&] { runner::assert_that(condition, condition_text, where); });
}

// Compares a value that the caller already has from a golden file with the one that would be
// written. The file is taken to exist: the record is not marked absent. text and label describe a
// failure, before and after describe a change.
void scenario_checks::golden_value(const tool_run& run, const std::string& file,
                                   const std::string& current, std::string accepted,
                                   std::string text, std::string label, std::string before,
                                   std::string after, source_position where) {
    const bool differs = current != accepted;
    if (mode_ != update_mode::off) {
        // Without a difference `accepted` is what the file holds now.
        records_.push_back({file, std::move(accepted), differs, false, current, std::move(before),
                            std::move(after), where});
        return;
    }
    if (!differs) return;
    mismatches_.push_back({std::move(text),
                           std::move(label),
                           run_context(run),
                           {},
                           where,
                           file,
                           std::move(accepted)});
}

std::string scenario_checks::accept_line() const {
    // The qualified name is needed: inside the class the plain one would find this member instead
    // of the free function.
    return golden::accept_line(place_);
}

void scenario_checks::finish() const {
    // Throws one failure for all collected mismatches, so it has to come after the last check, as
    // in run_scenario.
    if (!mismatches_.empty()) fail_with(mismatches_, place_);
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
    // The empty name keeps this scenario out of the count of those started.
    run_scenario(run, {}, body);
}

// Runs the body, stops if no record differs, runs it again, compares the two runs, then queues or
// writes the changes. A failure in either run, or a disagreement between them, throws before
// anything is queued or written.
void run_scenario(run_record& run, std::string_view name,
                  const std::function<void(scenario_checks&)>& body, failure_texts texts) {
    const update_mode mode = run.settings().mode;
    if (!name.empty()) run.scenario_started(name);
    const scenario_place place{std::string(name), &run.settings(), texts};
    const auto run_body = [&](scenario_checks& checks) {
        // Each run gets its own owner of homes, so the second does not meet files left by the
        // first.
        scenario_homes homes;
        try {
            body(checks);
            checks.finish();
        } catch (const runner::test_failure& failure) {
            // Closed by hand, because the destructor drops the result of close. A home that keeps
            // a mount is added to the failure under way, which keeps its own position and details;
            // otherwise the original failure is thrown on unchanged.
            const std::optional<home_failure> left = homes.close();
            if (!left) throw;
            throw runner::test_failure(failure.message() + "\n" + left->text, failure.where(),
                                       failure.details());
        }
        // A body that passed still fails the scenario when one of its homes keeps a mount.
        if (const std::optional<home_failure> left = homes.close()) {
            runner::fail(left->text, left->where);
        }
    };
    scenario_checks first(mode, place);
    run_body(first);
    const auto& records = first.records();
    // The checks above add no records with updating off, so such a scenario ends here after one
    // run, as does an update in which the golden files already match.
    if (std::none_of(records.begin(), records.end(), [](const auto& r) { return r.differs; })) {
        return;
    }
    scenario_checks second(mode, place);
    run_body(second);

    // Only what both runs agree on is recorded.
    std::string disagreement;
    const source_position* first_where = nullptr;
    const auto& again = second.records();
    // Records are matched by position. Those equal to their golden file are compared too, so a
    // value that drifts only in the second run is caught. If the first run has a.stdout and
    // a.exitcode and the second only a.stdout, the entry at index 1 is named as checked in the
    // first run only.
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
    // Extra records of the second run are reported only when everything before them agrees, and
    // then only the first of them is named.
    if (records.size() < again.size() && first_where == nullptr) {
        first_where = &again[records.size()].where;
        disagreement += "\n" + shown_golden_path(again[records.size()].file) +
                        ": checked in the second run only";
    }
    // Throws, so neither the review nor a direct write gets results that changed between the runs.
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
                               record.before, record.after, record.part, record.notes});
        }
        // Writing waits for the answers at the end of the run; this scenario changes no golden
        // file before then.
        run.add_pending(std::move(changes));
        return;
    }

    // The scenario's files are written all or none; the parts of one file
    // together, as one write.
    std::vector<const golden_record*> differing;
    std::vector<pending_change> changes;
    for (const golden_record& record : records) {
        if (!record.differs) continue;
        // Kept in step with changes, entry for entry, so that the index in a write error leads
        // back to its record. With records 0 and 2 differing, index 1 means record 2.
        differing.push_back(&record);
        changes.push_back({record.file, record.old_content, record.content, record.absent,
                           record.before, record.after, record.part, record.notes});
    }
    try {
        record_goldens(run, changes);
    } catch (const file_write_error& error) {
        const golden_record& failed = *differing[error.index()];
        step_failed("cannot record " + shown_golden_path(failed.file), describe(error),
                    failed.where);
    }
}

}  // namespace golden
