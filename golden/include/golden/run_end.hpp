// What a run does once every scenario it started has ended, after the report:
// the obsolete golden files, the review of pending changes, and the reminder
// about created files that git does not know.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>

#include "golden/obsolete_goldens.hpp"
#include "golden/review.hpp"
#include "golden/run_record.hpp"

namespace golden {

// Does the end's work for `run`, a run of a registry of `scenario_count`
// scenarios whose golden reads are `reads`; the review reads its answers from
// `in` and shows the changes on `out`, and stops once `interrupted` names an
// end signal (see review_changes). Returns the exit status the end asks for:
// 101 when obsolete golden files were found where CI is set, or when the review
// rejected a change; 0 otherwise. A review that ran to its end says that
// status on `out` after its summary: "result: ok. exit status 0", or
// "result: FAILED. 2 changes rejected; exit status 101".
//
// Obsolete golden files are looked for only when every scenario of the
// registry ran: they are named on standard error, as warnings, or as errors
// where CI is set; the update mode removes them instead, naming each.
int finish_run(run_record& run, std::size_t scenario_count, const golden_inventory& reads,
               std::istream& in, std::ostream& out, bool colour,
               const end_signal_seen& interrupted = {});

}  // namespace golden
