// The files a run or a listing writes besides its console report: opened before
// anything runs and put in place when it ends. A path that cannot be written ends
// the process with "error: io error when listing tests: cannot write the log file
// to PATH: REASON" ("error: cannot write the JUnit document to PATH: REASON" and
// the like for the others), status 101.
#pragma once

#include <optional>
#include <string>

#include "report/junit_file.hpp"
#include "report/log_file.hpp"
#include "settings/run_settings.hpp"

namespace runner::execution {

// Opens the log file into `log`, when the settings name one.
void open_log_file(const settings::run_settings& settings, std::optional<report::log_file>& log);
// Opens the JUnit document's file into `document`, when the settings name one.
void open_junit_file(const settings::run_settings& settings,
                     std::optional<report::junit_file>& document);
// Makes the shard status file: an empty file, or a FIFO or device opened and
// closed.
void create_shard_status_file(const std::string& path);

// Put in place once everything is written.
void commit(report::log_file& log);
void commit(report::junit_file& document);

}  // namespace runner::execution
