#include "golden_recorder.hpp"

#include <system_error>

#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "golden/scenario_checks.hpp"
#include "golden/update_mode.hpp"

namespace golden {

void record_goldens(run_record& run, const std::vector<pending_change>& changes) {
    std::vector<file_write> writes;
    for (const pending_change& change : changes) {
        writes.push_back({golden_dir() / change.file, change.content});
    }
    // A file golden of a case may stand in folders not made yet.
    for (const file_write& write : writes) {
        std::error_code made;
        fs::create_directories(write.path.parent_path(), made);
    }
    write_all_atomically(writes);
    for (const pending_change& change : changes) {
        tell_suite_stderr(written_line(change.file, change.created, change.before, change.after));
        for (const std::string& note : change.notes) tell_suite_stderr(note);
        if (change.created) run.note_created(shown_golden_path(change.file));
    }
}

}  // namespace golden
