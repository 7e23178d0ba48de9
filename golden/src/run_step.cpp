// Running a tool as a step of a scenario.
#include "golden/run_step.hpp"

#include <algorithm>
#include <filesystem>

#include "runner/notices.hpp"
#include "runner/text.hpp"

namespace golden {

std::string describe(const launch::start_error& error) {
    const std::string& tried = error.path();
    if (tried.empty()) return describe(error.code());
    if (tried.find('/') == std::string::npos) {
        return describe(error.code()) + " looking for " + runner::utf8_lossy(tried) + " on PATH";
    }
    const fs::path path(tried);
    return describe(error.code(), &path);
}

namespace {

// How much of each stream a failure shows.
constexpr std::size_t shown_bytes = 4096;

// A stream as a failure shows it: "(nothing)", or its first bytes decoded
// lossily on the lines after the label, and how many more there were.
std::string shown(std::string_view label, std::string_view stream) {
    if (stream.empty()) return std::string(label) + " (nothing)";
    const std::size_t size = std::min(stream.size(), shown_bytes);
    std::string text = decoded(stream.substr(0, size));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::string result = std::string(label) + "\n" + text;
    if (size < stream.size()) {
        result += "\n\u2026 (" + std::to_string(stream.size() - size) + " more bytes)";
    }
    return result;
}

}  // namespace

std::string describe(const run_failure& failure, const program_command& command) {
    std::string text = std::string(failure.what()) + "\ncommand: " + command_line(command);
    if (failure.timed_out()) {
        text += "\n" + shown("stdout so far:", failure.out_so_far().text()) + "\n" +
                shown("stderr so far:", failure.err_so_far().text());
    }
    return text;
}

program_result run_step(const program_command& command, std::string_view text,
                        source_position where) {
    return run_step(
        command, [&] { return command.run(); }, text, where);
}

program_result run_step(const program_command& command, const std::function<program_result()>& run,
                        std::string_view text, source_position where) {
    try {
        return run();
    } catch (const run_failure& failure) {
        step_failed(text, describe(failure, command), where);
    } catch (const launch::start_error& error) {
        // The tool never ran: the suite's own failure, which the system running
        // it is told besides the scenario's failure.
        const std::string description = describe(error);
        runner::report_infrastructure_failure("tool start", description);
        step_failed(text, description, where);
    } catch (const std::system_error& error) {
        step_failed(text, describe(error), where);
    }
}

void assert_contains(const std::string& decoded_stderr, std::string_view marker,
                     std::string_view message_head, source_position where) {
    if (decoded_stderr.find(marker) == std::string::npos) {
        runner::fail(std::string(message_head) + decoded_stderr, where);
    }
}

std::string decoded(std::string_view stream) {
    return runner::utf8_lossy(stream);
}

}  // namespace golden
