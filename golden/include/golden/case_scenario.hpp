// A case file as a scenario of the suite: its runs in a sandbox home of its
// own, checked like the nine. What a case's settings do is here too, for every
// scenario that takes them (cases and transcripts alike).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "golden/case_file.hpp"
#include "golden/program_command.hpp"
#include "golden/replacements.hpp"
#include "golden/run_record.hpp"
#include "golden/scenario_checks.hpp"
#include "golden/step_failure.hpp"
#include "runner/test.hpp"

namespace golden {

// The test `golden_NAME` of a case: an integration test whose position is the
// case file's first line. Its failures point at the directive that failed.
runner::test_entry case_entry(std::shared_ptr<const case_definition> definition,
                              std::shared_ptr<run_record> run);

// The test `golden_NAME` of a scenario with the settings `settings` (NAME and
// the file as its position, line 1), whose body is `body`.
runner::test_entry settings_entry(std::shared_ptr<const case_definition> settings,
                                  std::shared_ptr<run_record> run,
                                  std::function<void(scenario_checks&)> body);

// The settings that change a run of the scenario: its env and its time limit.
void apply_case_settings(const case_definition& settings, program_command& command);

// The built-in placeholders of the scenario's runs of `tool` (the tool's
// program and environment) in `home`, then its redactions.
text_replacements case_replacements(const case_definition& settings, const fs::path& home,
                                    const program_command& tool);

// Copies cases/NAME.home/ into the sandbox home when it exists; an entry that
// cannot be copied ends the scenario naming it.
void copy_prepared_home(const std::string& name, const fs::path& home, source_position where);

// The checks of the settings after the last run `last` in `home`, each failing
// at its line: stderr-contains, file-exists, file-absent, file-equals (against
// cases/NAME.files/PATH after `rules`).
void check_after_last_run(const case_definition& settings, const fs::path& home,
                          const tool_run& last, const text_replacements& rules,
                          scenario_checks& check);

}  // namespace golden
