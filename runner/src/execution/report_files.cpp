#include "execution/report_files.hpp"

#include "execution/process_end.hpp"
#include "output/report_file.hpp"
#include "output/stream.hpp"

namespace runner::execution {
namespace {

// What could not be done, and the word before the path: "cannot write the
// JUnit document to PATH: REASON". The log file is part of the report, so its
// errors read as the report's output errors do ("io error when listing tests:",
// the words of runs and listings alike) before what could not be done.
struct doing {
    const char* head;
    const char* what;
    // Includes its own spaces, because failure joins it directly to the path.
    const char* before_path;
};

constexpr doing log_file_doing{"io error when listing tests: ", "write the log file", " to "};
constexpr doing junit_file_doing{"", "write the JUnit document", " to "};
constexpr doing shard_status_doing{"", "create the shard status file", " "};

[[noreturn]] void failure(const doing& what, const std::string& path, const std::string& reason) {
    const std::string where = path.empty() ? std::string() : what.before_path + path;
    end_with_error(std::string(what.head) + "cannot " + what.what + where + ": " + reason);
}

}  // namespace

void open_log_file(const settings::run_settings& settings, std::optional<report::log_file>& log) {
    if (!settings.logfile) return;
    try {
        log.emplace(*settings.logfile);
    } catch (const output::report_file_error& error) {
        failure(log_file_doing, *settings.logfile, error.what());
    }
}

void open_junit_file(const settings::run_settings& settings,
                     std::optional<report::junit_file>& document) {
    if (!settings.junit_file) return;
    try {
        document.emplace(*settings.junit_file, settings.show_output);
    } catch (const output::report_file_error& error) {
        failure(junit_file_doing, *settings.junit_file, error.what());
    }
}

void create_shard_status_file(const std::string& path) {
    try {
        output::report_file file(path);
        // Committed with nothing written to it.
        file.commit();
    } catch (const output::report_file_error& error) {
        failure(shard_status_doing, path, error.what());
    } catch (const output::io_error& error) {
        // An io_error is reported through its code, which describe turns into the reason; a
        // report_file_error supplies its reason in what().
        failure(shard_status_doing, path, output::describe(error.code()));
    }
}

void commit(report::log_file& log) {
    try {
        log.commit();
    } catch (const output::io_error& error) {
        failure(log_file_doing, log.path(), output::describe(error.code()));
    }
}

void commit(report::junit_file& document) {
    try {
        document.commit();
    } catch (const output::io_error& error) {
        failure(junit_file_doing, document.path(), output::describe(error.code()));
    }
}

}  // namespace runner::execution
