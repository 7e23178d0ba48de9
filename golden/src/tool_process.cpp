// A tool run: started through the live registry, its output collected within the
// time limit, its end observed, its process group kept with its sandbox home.
#include "golden/tool_process.hpp"

#include <cerrno>
#include <new>
#include <optional>
#include <string_view>

#include "golden/live_registry.hpp"
#include "golden/platform.hpp"
#include "golden/time_limit.hpp"

namespace golden {
namespace {

// A started tool known to the registry as running until it is let go, which
// happens together with its handle's release, however the run ends.
class registered_tool {
  public:
    registered_tool(live_registry& registry, launch::process tool)
        : registry_(registry), tool_(std::move(tool)), id_(tool_.id()) {}
    registered_tool(const registered_tool&) = delete;
    registered_tool& operator=(const registered_tool&) = delete;
    ~registered_tool() {
        // The handle stops what is left of the group and releases the id.
        if (known_) registry_.let_go(id_, std::move(tool_));
    }

    launch::process& operator*() { return tool_; }
    launch::process* operator->() { return &tool_; }

    // Ends the tool's part in the registry: kept with `home` while its group
    // lives on, when that is a live home; otherwise released now.
    void finish_with(const fs::path* home) {
        registry_.finish(id_, tool_, home);
        known_ = false;
    }

  private:
    live_registry& registry_;
    launch::process tool_;
    // The id as started: the handle forgets its id when the system collected the
    // tool's end elsewhere, the registry must not.
    launch::process::id_type id_;
    bool known_ = true;
};

}  // namespace

std::string end_text(const std::optional<int>& status, int signal) {
    if (status) return "exited with " + std::to_string(*status);
    return "was killed by " + launch::signal_name(signal);
}

std::string held_output_text(const std::optional<int>& status, int signal,
                             const std::vector<int>& holders) {
    std::string ids;
    for (const int id : holders) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    std::string text = "the tool " + end_text(status, signal) + ", but ";
    if (holders.empty()) return text + "a process it started still holds its output";
    if (holders.size() == 1) {
        return text + "a process it started (id " + ids + ") still holds its output";
    }
    return text + "processes it started (ids " + ids + ") still hold its output";
}

std::string exit_code_text(const program_result& result) {
    if (result.status) return std::to_string(*result.status);
    return std::to_string(result.exit_code()) + " (killed by " +
           launch::signal_name(result.signal) + ")";
}

program_result run_process(const std::string& program, const std::vector<std::string>& args,
                           const environment_changes& changes, std::string_view input,
                           const fs::path* home, const fs::path* directory,
                           std::optional<std::chrono::nanoseconds> limit, bool error_on_output,
                           const std::vector<std::string>& removed) {
    launch::options what{program, args, {}};
    if (error_on_output) what.err = launch::stream_setting::same_as_output();
    if (directory != nullptr) what.directory = path_text(*directory);
    for (const auto& [name, value] : changes) what.env.emplace_back(name, value);
    for (const std::string& name : removed) what.env.emplace_back(name, std::nullopt);
    if (!limit) limit = tool_time_limit();
    launch::collect_options how;
    how.input = input;
    how.grace = std::chrono::duration_cast<launch::clock::duration>(tool_grace());
    how.max_bytes = tool_output_limit();

    live_registry& registry = live_registry::instance();
    registered_tool tool(registry, registry.start(what));
    const auto start = launch::clock::now();
    if (limit) how.deadline = start + std::chrono::duration_cast<launch::clock::duration>(*limit);

    launch::collected output;
    try {
        output = tool->collect(how);
    } catch (const std::bad_alloc&) {
        tool->stop_group(live_registry::stop_grace);
        throw run_failure(std::make_error_code(std::errc::not_enough_memory),
                          "output too large to hold");
    }
    if (output.end == launch::collect_end::too_large) {
        tool->stop_group(live_registry::stop_grace);
        throw run_failure(std::make_error_code(std::errc::not_enough_memory),
                          std::string("output too large to hold: its standard ") +
                              (output.too_large_stream == 1 ? "output" : "error") +
                              " passed the limit of " + std::to_string(how.max_bytes) + " bytes (" +
                              output_limit_variable + ")");
    }
    std::optional<launch::exit_status> status = output.ended;
    if (output.complete && !status) status = tool->wait(how.deadline);
    if (!output.complete || !status) {
        tool->stop_group(live_registry::stop_grace);
        std::string what_happened;
        if (output.end == launch::collect_end::held_after_end) {
            what_happened =
                held_output_text(status->code, status->signal, output.holders) + " " +
                limit_text(std::chrono::duration_cast<std::chrono::nanoseconds>(*how.grace)) +
                " after its end (" + grace_variable + ")";
        } else {
            what_happened = "time limit of " + limit_text(*limit) + " reached ";
            what_happened +=
                status ? "after " + held_output_text(status->code, status->signal, output.holders)
                       : std::string("while the tool was running");
        }
        throw run_failure(std::make_error_code(std::errc::timed_out), what_happened,
                          std::move(output.out), std::move(output.err));
    }

    program_result result;
    result.status = status->code;
    result.signal = status->signal;
    result.out = std::move(output.out);
    result.err = std::move(output.err);
    // What the tool left running in its group is stopped when its home goes.
    tool.finish_with(home);
    return result;
}

}  // namespace golden
