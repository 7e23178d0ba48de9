// The checks of a scenario's tool run, and how a scenario runs in either mode:
// checking its golden files, or re-recording them when they differ.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "golden/file_parts.hpp"
#include "golden/program_command.hpp"
#include "golden/replacements.hpp"
#include "golden/run_record.hpp"
#include "golden/run_step.hpp"
#include "golden/tool_process.hpp"
#include "golden/update_mode.hpp"
#include "runner/check.hpp"

namespace golden {

struct golden_data;

// A finished tool run as the checks see it: the command as run and what it left.
struct tool_run {
    program_command command;
    program_result result;
};

// Runs `command` as run_step does, keeping the command for the failure texts.
tool_run run_checked(const program_command& command, std::string_view text,
                     source_position where = source_position::current());
// Runs the tool with `args` in `home`; a run that cannot start ends the scenario
// with "failed to run rook.sh " and the arguments. Keeps the command.
tool_run rook_run(const fs::path& home, std::initializer_list<std::string_view> args,
                  source_position where = source_position::current());

// What failure texts of a tool run add after their own text: the command as
// run and the tool's standard error (decoded lossily, bounded), labelled.
std::string run_context(const tool_run& run);

// The golden file `file` (relative to the golden directory) as the failure
// texts and the update lines name it: relative to the project root.
std::string shown_golden_path(std::string_view file);

// A value that a golden check met in update mode: what the golden file is to
// hold after this run, and whether that differs from what it holds now.
struct golden_record {
    std::string file;     // relative to the golden directory: "setup.exitcode"
    std::string content;  // the bytes to record
    bool differs = false;
    bool absent = false;      // the golden file is missing
    std::string old_content;  // what the golden file holds now
    std::string before;       // the old value as shown in the update line
    std::string after;        // the new value as shown in the update line
    source_position where;
    // A part of the file (a transcript's command): `content` and `old_content`
    // are then the part's, and the file is written with every other byte kept.
    std::optional<file_part> part = {};
    std::vector<std::string> notes = {};  // see pending_change::notes
};

// A check that failed: its own text, the label it gets after another one's
// text, the run's context and the diff it adds, if any. A golden check also
// names its golden file and what accepting the output would write there.
struct check_mismatch {
    std::string text;
    std::string label;
    std::string context;
    std::string diff;
    source_position where;
    std::string golden_file = {};  // relative to the golden directory; empty: no golden check
    std::string accepted = {};     // the content that accepts the actual output
    // What the reports name the failure by when this is the first one (a golden
    // text that differs: "stdout differs from PATH"); empty: its text's first line.
    std::string summary = {};
};

// How the failed checks of a scenario read. `assertions`: as the runner's
// equality failures, their values shown (the nine's texts). `plain`: a golden
// check's first line names the stream and its golden file ("stdout differs
// from tests/golden/rook/cases/help.stdout"), followed by the diff, and an
// exit code reads "exit status 4, golden 3" (cases and transcripts).
enum class failure_texts { assertions, plain };

// The scenario a check belongs to, for what its failure adds: the command that
// re-records it, and the actual outputs left under the actual-output folder.
struct scenario_place {
    std::string name;  // "golden_list_empty"
    const suite_settings* settings = nullptr;
    failure_texts texts = failure_texts::assertions;
};

// The checks of one scenario run. In the default mode every check of the run
// is made, and the failed ones end the scenario together (finish): the first
// one's text, an "also: " line for each further one, the run's context, the
// diffs. In update mode the golden checks (exit code, standard output, standard
// error, files) record what they met instead of failing; the fixed checks fail
// as always.
//
// A golden text is compared byte for byte, or, given replacements (cases), with
// the replacements made in the actual text and the golden text's wildcards (its
// literal lines compared with the actual text as it was read); the update mode
// then writes output lines that would read as golden syntax as literal lines.
class scenario_checks {
  public:
    explicit scenario_checks(update_mode mode, scenario_place place = {})
        : mode_(mode), place_(std::move(place)) {}

    // The run's exit code against `golden_name`.exitcode; `message` after the
    // equality failure's first line.
    void exit_code(const tool_run& run, std::string_view golden_name, std::string_view message,
                   source_position where = source_position::current());
    // The run's standard output, byte for byte, against `golden_name`.stdout; a
    // difference also shows a unified diff.
    void standard_output(const tool_run& run, std::string_view golden_name,
                         source_position where = source_position::current());
    // The same after `rules`, with wildcards; without `required`, only when
    // the golden file exists.
    void standard_output(const tool_run& run, std::string_view golden_name,
                         const text_replacements& rules, bool required = true,
                         source_position where = source_position::current());
    // The run's standard error against `golden_name`.stderr when that file
    // exists (byte for byte without `rules`); with `required`, also when it does
    // not: the update mode then creates it.
    void standard_error(const tool_run& run, std::string_view golden_name,
                        const text_replacements* rules = nullptr, bool required = false,
                        source_position where = source_position::current());
    // The file `path` (as the case names it) of the sandbox home `home`, left by
    // the run, against the golden file `golden_file`: a text after `rules` and
    // with wildcards as standard output is, whatever its bytes; a file with a
    // NUL byte byte for byte. The update mode and the default one decide alike.
    // A file that cannot be read (a symbolic link in the home on its way, one
    // over the output limit: read_home_file) fails the check and is never
    // recorded.
    void file_equals(const tool_run& run, const fs::path& home, std::string_view path,
                     const std::string& golden_file, const text_replacements& rules,
                     source_position where = source_position::current());
    // A failed check of the run's own: `text` first when it is the first,
    // `label` after "also: " when it is not.
    void mismatch(const tool_run& run, std::string text, std::string label,
                  source_position where = source_position::current());
    // The run's standard error contains `marker`, else it fails with
    // `message_head` followed by the decoded standard error.
    void stderr_contains(const tool_run& run, std::string_view marker,
                         std::string_view message_head,
                         source_position where = source_position::current());
    // The same of the run's standard output.
    void stdout_contains(const tool_run& run, std::string_view marker,
                         std::string_view message_head,
                         source_position where = source_position::current());
    // `condition` holds after the run, else it fails with "assertion failed: "
    // and `condition_text`.
    void that(const tool_run& run, bool condition, std::string_view condition_text,
              source_position where = source_position::current());

    // A check of the scenario's own that failed, kept as the others are.
    void add_mismatch(check_mismatch failed) { mismatches_.push_back(std::move(failed)); }
    // What a golden check of the scenario's own met in update mode.
    void add_record(golden_record met) { records_.push_back(std::move(met)); }
    // A golden value that a file holds among other text (a case file's
    // "status" lines): the file `file` (relative to the golden directory)
    // holds `current` now and would hold `accepted` to accept the run. When
    // they differ, the default mode fails with `text` (`label` after another
    // failure's text) and offers to accept; the update mode records
    // `accepted`, shown as BEFORE -> AFTER in its update line.
    void golden_value(const tool_run& run, const std::string& file, const std::string& current,
                      std::string accepted, std::string text, std::string label, std::string before,
                      std::string after, source_position where = source_position::current());

    update_mode mode() const { return mode_; }
    // "to accept the actual output: GOLDEN_ROOK_UPDATE=1 PROGRAM --exact NAME",
    // the line a golden mismatch of this scenario ends with; empty without a
    // scenario name.
    std::string accept_line() const;

    const std::vector<golden_record>& records() const { return records_; }
    // True while no check has failed.
    bool passed() const { return mismatches_.empty(); }

    // Ends the scenario with every mismatch met, if there was one. A golden
    // mismatch adds the command that re-records the scenario, and leaves the
    // actual outputs and the failure text under the actual-output folder.
    void finish() const;

  private:
    // A golden check of `actual` against `data`: `label` names the stream in
    // "also: LABEL differs", `message` follows the equality failure's first
    // line when not empty.
    void golden_text(const tool_run& run, const golden_data& data, std::string_view actual,
                     std::string_view label, std::string_view message, source_position where);

    // What a failed check adds to its mismatch beyond its text and label: the
    // diff, and for a golden check its file and what accepts the actual output.
    struct mismatch_detail {
        std::string diff;
        std::string golden_file;
        std::string accepted;
        std::string summary = {};  // see check_mismatch::summary
    };
    // Makes the check `check`; a failure it raises is kept as a mismatch under
    // `label` with the run's context added, and with what `detail` (called only
    // then) gives, instead of ending the scenario at once.
    void keep_failure(const tool_run& run, std::string label, const std::function<void()>& check,
                      const std::function<mismatch_detail()>& detail = {});

    // A missing golden file in the default mode: a mismatch whose output the
    // update mode would record as it is.
    void missing_golden(const tool_run& run, const std::string& file, const std::string& failure,
                        std::string accepted, source_position where);

    update_mode mode_;
    scenario_place place_;
    std::vector<golden_record> records_;
    std::vector<check_mismatch> mismatches_;
};

// Runs the scenario `name` of `run`. In the default mode once. In update and
// review mode once, and when a golden file differs, a second time (the body
// makes its own fresh sandbox home): when both runs recorded the same, the
// update mode writes the differing golden files all or none
// (write_all_atomically), each then named on the suite's standard error
// ("updated PATH: BEFORE -> AFTER", "created PATH: AFTER"), and the review mode
// keeps them in `run` as pending changes; otherwise the scenario fails naming
// what differed between the runs, and nothing is written or kept.
// The sandbox homes that the body makes are closed once it has returned or
// failed (scenario_homes): a home that keeps a mount fails the scenario, and
// after a failed check the check's failure names it on a line of its own.
void run_scenario(run_record& run, std::string_view name,
                  const std::function<void(scenario_checks&)>& body,
                  failure_texts texts = failure_texts::assertions);
// The same in a run of its own with `mode` and no other setting.
void run_scenario(update_mode mode, const std::function<void(scenario_checks&)>& body);

// The line "updated PATH: BEFORE -> AFTER", or for a file that did not exist
// "created PATH: AFTER", that names a written golden file.
std::string written_line(const std::string& file, bool created, const std::string& before,
                         const std::string& after);

}  // namespace golden
