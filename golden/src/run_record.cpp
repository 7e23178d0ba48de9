/*
 * Collects the scenarios started, the changes awaiting review and the files created during a run,
 * with one mutex held in each method so that threads can share the record.
 */
#include "golden/run_record.hpp"

#include <iterator>
#include <utility>

namespace golden {

void run_record::scenario_started(std::string_view name) {
    const std::lock_guard lock(mutex_);
    started_.emplace(name);
}

std::size_t run_record::scenarios_started() const {
    const std::lock_guard lock(mutex_);
    return started_.size();
}

void run_record::add_pending(std::vector<pending_change> changes) {
    const std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), std::make_move_iterator(changes.begin()),
                    std::make_move_iterator(changes.end()));
}

std::vector<pending_change> run_record::take_pending() {
    const std::lock_guard lock(mutex_);
    // Leaves the list empty, so a second call does not return the same changes again.
    return std::exchange(pending_, {});
}

void run_record::note_created(std::string shown_path) {
    const std::lock_guard lock(mutex_);
    created_.push_back(std::move(shown_path));
}

std::vector<std::string> run_record::created() const {
    const std::lock_guard lock(mutex_);
    return created_;
}

}  // namespace golden
