// The golden suite: its fixture, exposed for the fixture's own tests, and the
// registry that the suite program hands to the runner.
#pragma once

#include "fixture/case_file.hpp"
#include "fixture/diff.hpp"
#include "fixture/golden_files.hpp"
#include "fixture/obsolete_goldens.hpp"
#include "fixture/project_root.hpp"
#include "fixture/run_record.hpp"
#include "fixture/run_step.hpp"
#include "fixture/sandbox.hpp"
#include "fixture/scenario_checks.hpp"
#include "fixture/tool_command.hpp"
#include "fixture/tool_process.hpp"
#include "fixture/update_mode.hpp"
#include "runner/test.hpp"

#include <memory>

// The nine scenarios in ascending name order, then the cases of the golden
// directory's cases/ folder in name order, checking or (in update and review
// mode) re-recording their golden files, as `run`'s settings say (none: a run
// of its own in the default mode), and telling `run` what they did. Throws
// golden::case_file_error for a case file that is not valid or has the name of
// one of the nine.
runner::test_registry golden_registry(std::shared_ptr<golden::run_record> run = nullptr);

// The golden files that the scenarios of golden_registry read, relative to the
// golden directory. Throws golden::case_file_error as golden_registry does.
golden::golden_inventory golden_reads();
