#include "golden_recorder.hpp"

#include <map>
#include <system_error>

#include "golden/file_parts.hpp"
#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "golden/scenario_checks.hpp"
#include "golden/update_mode.hpp"

namespace golden {

void record_goldens(run_record& run, const std::vector<pending_change>& changes) {
    // One write a file: the changes that are parts of one file (a transcript's
    // commands) are joined into the file as read, every other byte kept.
    std::vector<file_write> writes;
    std::vector<std::size_t> first_change;  // of each write
    std::map<std::string, std::size_t> write_of_file;
    std::map<std::size_t, std::vector<part_replacement>> parts_of_write;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const pending_change& change = changes[i];
        if (!change.part) {
            first_change.push_back(i);
            writes.push_back({golden_dir() / change.file, change.content});
            continue;
        }
        const auto [at, first] = write_of_file.try_emplace(change.file, writes.size());
        if (first) {
            first_change.push_back(i);
            writes.push_back({golden_dir() / change.file, {}});
        }
        parts_of_write[at->second].push_back({&*change.part, change.content});
    }
    std::vector<std::string> composed;
    composed.reserve(parts_of_write.size());
    for (auto& [write, parts] : parts_of_write) {
        composed.push_back(with_parts(*changes[first_change[write]].part->whole, std::move(parts)));
        writes[write].content = composed.back();
    }
    try {
        // A file golden of a case may stand in folders not made yet.
        for (const file_write& write : writes) {
            std::error_code made;
            fs::create_directories(write.path.parent_path(), made);
        }
        write_all_atomically(writes);
    } catch (const file_write_error& error) {
        throw file_write_error(first_change[error.index()], error);
    }
    for (const pending_change& change : changes) {
        tell_suite_stderr(written_line(change.file, change.created, change.before, change.after));
        for (const std::string& note : change.notes) tell_suite_stderr(note);
        if (change.created) run.note_created(shown_golden_path(change.file));
    }
}

}  // namespace golden
