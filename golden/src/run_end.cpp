/*
 * Brings a run to its end and works out its exit status. finish_run first deals with golden files
 * that no scenario reads. In review mode it then takes the pending changes out of the run record,
 * sorts them and writes each one as it is accepted. Last it names created files that git does not
 * know. A failure in the first two steps sets the failure status, and no later step takes it back.
 */
#include "golden/run_end.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <system_error>

#include "git_reminder.hpp"
#include "golden/file_parts.hpp"
#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "golden/program_command.hpp"
#include "golden/project_root.hpp"
#include "golden/review.hpp"
#include "golden/scenario_checks.hpp"
#include "golden_recorder.hpp"
#include "runner/main.hpp"
#include "runner/notices.hpp"

namespace golden {

namespace {

void error_line(const std::string& text) {
    tell_suite_stderr("error: " + text);
}

// The golden folder as messages name it, from the project root.
std::string shown_golden_folder() {
    return slash_path(golden_dir().lexically_relative(project_root()));
}

std::string shown_obsolete(const obsolete_entry& entry) {
    return shown_golden_folder() + "/" + entry.shown;
}

// Removes an obsolete entry as itself, with everything in it, and never
// anything outside the golden folder; names what it did.
void remove_obsolete(const obsolete_entry& entry) {
    const fs::path path = golden_dir() / entry.path;
    const std::string cannot = "cannot remove the obsolete golden file " + shown_obsolete(entry);
    // Checked before anything is deleted, since this path decides what remove_tree takes away.
    if (!lies_inside(golden_dir(), path)) {
        runner::warn(cannot + ": it does not lie inside " + shown_golden_folder() + "/");
        return;
    }
    if (const removal_error left = remove_tree(path)) {
        // Where it stays below the entry is named as the entry is.
        const fs::path below = left.path.lexically_relative(path);
        std::string where;
        // An empty, "." or ".." result means that the failing path is the entry itself or does not
        // lie below it; the message then names the entry alone.
        if (!below.empty() && below != "." && *below.begin() != "..") {
            where = shown_golden_folder() + "/" + shown_relative_path(entry.path / below) + ": ";
        }
        runner::warn(cannot + ": " + where + removal_error(left.code).text());
        return;
    }
    tell_suite_stderr("removed " + shown_obsolete(entry) + ": no scenario reads it");
}

// Lists or removes the obsolete golden files; false when they fail the run.
bool handle_obsolete(const run_record& run, const golden_inventory& reads) {
    const std::vector<obsolete_entry> obsolete = obsolete_golden_files(golden_dir(), reads);
    if (obsolete.empty()) return true;
    const suite_settings& settings = run.settings();
    // An entry that cannot be removed only brings a warning; the run still passes this step.
    if (settings.mode == update_mode::on) {
        for (const obsolete_entry& entry : obsolete) remove_obsolete(entry);
        return true;
    }
    const std::string how = "remove them, or run every scenario with GOLDEN_ROOK_UPDATE=1 " +
                            shell_word(settings.program) + ", which removes them";
    for (const obsolete_entry& entry : obsolete) {
        const std::string text =
            "obsolete golden file " + shown_obsolete(entry) + ": no scenario reads it";
        if (settings.ci) {
            error_line(text);
        } else {
            runner::warn(text);
        }
    }
    if (settings.ci) {
        error_line(how + " (CI is set: obsolete golden files fail the run)");
        return false;
    }
    runner::warn(how);
    return true;
}

}  // namespace

int finish_run(run_record& run, std::size_t scenario_count, const golden_inventory& reads,
               std::istream& in, std::ostream& out, bool colour,
               const end_signal_seen& interrupted) {
    int status = runner::exit_success;
    // A run of only some scenarios leaves files unread that the others need, so obsolete files are
    // looked for only when the number started equals the full count. With 3 of 10 started,
    // handle_obsolete is not called and nothing is listed or removed.
    if (run.scenarios_started() == scenario_count && !handle_obsolete(run, reads)) {
        status = runner::exit_failure;
    }
    if (run.settings().mode == update_mode::review) {
        std::vector<pending_change> changes = run.take_pending();
        // The parts of one file in the file's order.
        const auto offset = [](const pending_change& c) {
            return c.part ? c.part->offset : std::size_t{0};
        };
        // Changes arrive in the order in which scenarios added them. Sorting brings the changes of
        // one file together, and its accepted parts then gather in rising offset.
        std::sort(changes.begin(), changes.end(), [&](const auto& a, const auto& b) {
            return a.file != b.file ? a.file < b.file : offset(a) < offset(b);
        });
        if (!changes.empty()) {
            bool write_failed = false;
            std::map<std::string, std::vector<part_replacement>> accepted_parts;
            const review_counts counts = review_changes(
                changes, in, out, colour,
                [&](const pending_change& change) {
                    try {
                        if (change.part) {
                            // Written with the parts of its file accepted before.
                            std::vector<part_replacement>& parts = accepted_parts[change.file];
                            // A copy, which replaces the list only after the write succeeded: a
                            // part whose write failed is left out of the next write of the same
                            // file.
                            std::vector<part_replacement> with = parts;
                            // The address points into changes, which stays unaltered for as long
                            // as accepted_parts lives.
                            with.push_back({&*change.part, change.content});
                            pending_change whole = change;
                            whole.part.reset();
                            // Each write carries all parts accepted so far, not just the new one:
                            // accepting parts at offsets 10 and 50 writes the file first with the
                            // one at 10, then with both.
                            whole.content = with_parts(*change.part->whole, with);
                            record_goldens(run, {whole});
                            parts = std::move(with);
                        } else {
                            record_goldens(run, {change});
                        }
                    } catch (const std::system_error& error) {
                        // The error is remembered and the review goes on with the next change; the
                        // status turns to failure afterwards.
                        write_failed = true;
                        error_line("cannot record " + shown_golden_path(change.file) + ": " +
                                   error.what());
                    }
                },
                interrupted);
            if (counts.rejected > 0 || write_failed) status = runner::exit_failure;
            // The status that follows from the answers, after them (an end
            // signal ends the process by itself).
            if (!counts.interrupted) {
                std::string result = "result: ok. exit status 0";
                if (status != runner::exit_success) {
                    // The cause left over when neither a write nor a rejection explains the
                    // failure. A failed write is named before rejections, and both before obsolete
                    // files.
                    std::string why = "obsolete golden files";
                    if (write_failed) {
                        why = "a change could not be written";
                    } else if (counts.rejected > 0) {
                        why = std::to_string(counts.rejected) +
                              (counts.rejected == 1 ? " change rejected" : " changes rejected");
                    }
                    result = "result: FAILED. " + why + "; exit status " + std::to_string(status);
                }
                out << result << "\n" << std::flush;
            }
        }
    }
    // Only a note, given after the review's writes: it leaves the status as it is.
    const std::vector<std::string> unknown = files_git_does_not_know(run.created());
    if (!unknown.empty()) {
        std::string line = "note: " + std::to_string(unknown.size()) + " created golden file" +
                           (unknown.size() == 1 ? " is" : "s are") +
                           " not known to git yet; add before committing: git add";
        for (const std::string& file : unknown) line += " " + shell_word(file);
        tell_suite_stderr(line);
    }
    return status;
}

}  // namespace golden
