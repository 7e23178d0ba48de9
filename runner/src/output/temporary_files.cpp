/*
 * Maps ids to the paths that still have to be removed, under one mutex. Whoever takes an entry out
 * decides what becomes of its file, so the destructor, put_in_place and remove_temporary_files do
 * not handle the same file twice.
 */
#include "output/temporary_files.hpp"

#include <map>
#include <mutex>
#include <utility>

#include "output/file.hpp"

namespace runner::output {
namespace {

// The files not yet in place, by their owners' ids. Process-wide, as the
// process's end is.
struct registry {
    std::mutex mutex;
    std::size_t next_id = 0;
    std::map<std::size_t, std::string> files;
};

registry& known() {
    static registry files;
    return files;
}

}  // namespace

temporary_file::temporary_file(std::string path) : path_(std::move(path)) {
    registry& r = known();
    const std::lock_guard lock(r.mutex);
    id_ = r.next_id++;
    r.files.emplace(id_, path_);
}

temporary_file::~temporary_file() {
    registry& r = known();
    const std::lock_guard lock(r.mutex);
    if (r.files.erase(id_) != 0) remove_file(path_);
}

bool temporary_file::put_in_place(const std::string& target, std::error_code& error) {
    registry& r = known();
    const std::lock_guard lock(r.mutex);
    const auto entry = r.files.find(id_);
    if (entry == r.files.end()) return true;
    // Forgotten before the rename, so that the destructor leaves the path alone whichever way it
    // ends; a failed rename removes the file below.
    r.files.erase(entry);
    if (replace_file(path_, target, error)) return true;
    remove_file(path_);
    return false;
}

void remove_temporary_files() {
    registry& r = known();
    // Held through the removals, so a rename has either finished or will find its entry gone.
    const std::lock_guard lock(r.mutex);
    for (const auto& [id, path] : r.files) remove_file(path);
    r.files.clear();
}

}  // namespace runner::output
