/*
 * Writes the small status files that environment variables name, looking the variable up again at
 * each operation and closing the file straight after the write. A missing name or a failed open
 * ends the operation quietly, so callers get no result to check. Warnings go to standard error
 * first and then, through append_warning_line, to their file; a lock shared with the
 * infrastructure-failure report keeps threads from mixing their writes.
 */
#include "execution/host_files.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "runner/notices.hpp"

namespace runner::execution {
namespace {

constexpr const char* premature_exit_variable = "TEST_PREMATURE_EXIT_FILE";
constexpr const char* warnings_variable = "TEST_WARNINGS_OUTPUT_FILE";
constexpr const char* infrastructure_failure_variable = "TEST_INFRASTRUCTURE_FAILURE_FILE";

// The path a variable names; null when it is unset or empty.
const char* named_file(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Writes `text` to the file `variable` names, opened with `mode` ("wb", "ab").
void write_named_file(const char* variable, const char* mode, const std::string& text) {
    const char* path = named_file(variable);
    if (path == nullptr) return;
    std::FILE* file = std::fopen(path, mode);
    if (file == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Keeps the lines of threads that write at once whole.
std::mutex& files_mutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void create_premature_exit_file() {
    // Opening with "wb" creates the file or empties an existing one; the empty text adds nothing.
    write_named_file(premature_exit_variable, "wb", {});
}

void remove_premature_exit_file() {
    if (const char* path = named_file(premature_exit_variable)) std::remove(path);
}

void append_warning_line(std::string_view line) {
    const std::lock_guard lock(files_mutex());
    write_named_file(warnings_variable, "ab", std::string(line) + "\n");
}

}  // namespace runner::execution

namespace runner {

void warn(std::string_view message) {
    // The line stays without its newline because append_warning_line adds one: the message "x"
    // gives "warning: x" and a newline in both places.
    const std::string line = "warning: " + std::string(message);
    const std::string text = line + "\n";
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    execution::append_warning_line(line);
}

void report_infrastructure_failure(std::string_view component, std::string_view reason) {
    // Opened with "wb", the file holds only the latest report.
    const std::lock_guard lock(execution::files_mutex());
    execution::write_named_file(execution::infrastructure_failure_variable, "wb",
                                std::string(component) + "\n" + std::string(reason) + "\n");
}

}  // namespace runner
