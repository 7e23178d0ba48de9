// A transcript as a scenario of the suite: its commands run in order, by bash,
// in one sandbox home, each checked against its expected lines and status.
#pragma once

#include <memory>

#include "golden/run_record.hpp"
#include "golden/transcript_file.hpp"
#include "runner/test.hpp"

namespace golden {

// The test `golden_NAME` of a transcript: an integration test whose position
// is the file's first line. Every command runs, whatever an earlier one did;
// the failure names the first command that differs, an "also:" line each
// further one, and for each its diff and status. Registered as ignored, with
// the reason, where no `bash` is found on PATH.
runner::test_entry transcript_entry(std::shared_ptr<const transcript_definition> transcript,
                                    std::shared_ptr<run_record> run);

}  // namespace golden
