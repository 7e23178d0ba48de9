// A case file as a scenario of the suite: its runs in a sandbox home of its
// own, checked like the nine.
#pragma once

#include <memory>

#include "golden/case_file.hpp"
#include "golden/run_record.hpp"
#include "runner/test.hpp"

namespace golden {

// The test `golden_NAME` of a case: an integration test whose position is the
// case file's first line. Its failures point at the directive that failed.
runner::test_entry case_entry(std::shared_ptr<const case_definition> definition,
                              std::shared_ptr<run_record> run);

}  // namespace golden
