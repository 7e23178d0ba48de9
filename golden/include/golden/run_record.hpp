// What the scenarios of one run share: the suite's settings, which scenarios
// ran, the changes the review mode keeps for the end, and the golden files the
// run created. Safe from every scenario's thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "golden/file_parts.hpp"
#include "golden/suite_settings.hpp"

namespace golden {

// A golden file to write once the person has accepted it (review mode).
struct pending_change {
    std::string file;         // relative to the golden directory: "setup.exitcode"
    std::string old_content;  // what it holds now; empty when it is missing
    std::string content;      // what it is to hold
    bool created = false;     // the file is missing now
    std::string before;       // the old value as the update line shows it
    std::string after;        // the new value as the update line shows it
    // A part of the file (a transcript's command): the contents are then the
    // part's, and accepting it writes the file with the parts accepted so far.
    std::optional<file_part> part = {};
    // Lines of `content` that look like they vary, with a redaction for each
    // ("note: cases/info.stdout:2 looks like a time; ...").
    std::vector<std::string> notes = {};
};

class run_record {
  public:
    explicit run_record(suite_settings settings) : settings_(std::move(settings)) {}

    const suite_settings& settings() const { return settings_; }

    // A scenario of the run started.
    void scenario_started(std::string_view name);
    // How many different scenarios started.
    std::size_t scenarios_started() const;

    // Keeps a scenario's changes for the review at the end.
    void add_pending(std::vector<pending_change> changes);
    std::vector<pending_change> take_pending();

    // A golden file the run created (its path from the project root).
    void note_created(std::string shown_path);
    std::vector<std::string> created() const;

  private:
    suite_settings settings_;
    mutable std::mutex mutex_;
    std::set<std::string> started_;
    std::vector<pending_change> pending_;
    std::vector<std::string> created_;
};

}  // namespace golden
