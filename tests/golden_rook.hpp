// The golden suite: its engine, exposed for the engine's own tests, and the
// registry that the suite program hands to the runner.
#pragma once

#include "golden/case_file.hpp"
#include "golden/diff.hpp"
#include "golden/golden_files.hpp"
#include "golden/obsolete_goldens.hpp"
#include "golden/program_command.hpp"
#include "golden/project_root.hpp"
#include "golden/run_record.hpp"
#include "golden/run_step.hpp"
#include "golden/sandbox.hpp"
#include "golden/scenario_checks.hpp"
#include "golden/tool_process.hpp"
#include "golden/transcript_file.hpp"
#include "golden/update_mode.hpp"
#include "runner/test.hpp"

#include <memory>
#include <vector>

// The nine scenarios in ascending name order, then the cases of the golden
// directory's cases/ folder in name order, checking or (in update and review
// mode) re-recording their golden files, as `run`'s settings say (none: a run
// of its own in the default mode), and telling `run` what they did. Throws
// golden::case_file_error for a case file that is not valid or has the name of
// one of the nine.
runner::test_registry golden_registry(std::shared_ptr<golden::run_record> run = nullptr);
// The same with the cases as golden::load_cases read them from that folder.
runner::test_registry golden_registry(std::shared_ptr<golden::run_record> run,
                                      std::vector<golden::case_definition> cases);

// The same with the transcripts too (cases/NAME.md, then the documents), as
// load_transcripts reads them; throws golden::case_file_error for a name taken twice.
runner::test_registry golden_registry(std::shared_ptr<golden::run_record> run,
                                      std::vector<golden::case_definition> cases,
                                      std::vector<golden::transcript_definition> transcripts);

// The transcripts of the golden directory's cases/ folder (a NAME that `cases`
// has too is an error), then the documents that its list file `documents`
// names. Throws golden::case_file_error.
std::vector<golden::transcript_definition> load_transcripts(
    const std::vector<golden::case_definition>& cases);

// The golden files that the scenarios of golden_registry read, relative to the
// golden directory. Throws golden::case_file_error as golden_registry does.
golden::golden_inventory golden_reads();
// The same for the cases as golden::load_cases read them from that folder.
golden::golden_inventory golden_reads(const std::vector<golden::case_definition>& cases);
// The same with the transcripts as load_transcripts reads them.
golden::golden_inventory golden_reads(
    const std::vector<golden::case_definition>& cases,
    const std::vector<golden::transcript_definition>& transcripts);
