// The recording of golden files: what the update mode writes for a scenario,
// and what the review writes for an accepted change.
#pragma once

#include <vector>

#include "golden/run_record.hpp"

namespace golden {

// Writes the golden files of `changes` all or none (write_all_atomically),
// making the folders they stand in; the changes that are parts of one file
// make one write of that file, with every byte outside them kept. Then names each on the suite's
// standard error ("updated PATH: BEFORE -> AFTER", "created PATH: AFTER") and notes the created
// ones in `run`. Throws file_write_error, whose index is that of the (first) change of the write
// that failed.
void record_goldens(run_record& run, const std::vector<pending_change>& changes);

}  // namespace golden
