/*
 * Builds the text that ends a scenario whose checks failed. The parts are appended to one string
 * in a fixed order, because the reports find the diffs in it by offset and length. The actual
 * outputs are left on disk before the last call, which does not return.
 */
#include "failure_text.hpp"

#include "actual_outputs.hpp"
#include "golden/golden_files.hpp"
#include "golden/platform.hpp"
#include "golden/program_command.hpp"
#include "golden/project_root.hpp"

namespace golden {

std::string accept_line(const scenario_place& place) {
    if (place.name.empty()) return {};
    const std::string program =
        place.settings != nullptr ? place.settings->program : "build/golden_rook";
    return "to accept the actual output: GOLDEN_ROOK_UPDATE=1 " + shell_word(program) +
           " --exact " + place.name;
}

// `mismatches` must not be empty: its first element gives the headline, the context, the summary
// and the source position.
void fail_with(const std::vector<check_mismatch>& mismatches, const scenario_place& place) {
    const check_mismatch& first = mismatches.front();
    std::string text = first.text + "\n";
    for (std::size_t i = 1; i < mismatches.size(); ++i) {
        text += "also: " + mismatches[i].label + "\n";
    }
    text += first.context;
    // The diffs come after the context; the reports are told where they start.
    runner::failure_details details{first.summary};
    bool golden_mismatch = false;
    for (const check_mismatch& m : mismatches) {
        golden_mismatch = golden_mismatch || !m.golden_file.empty();
        if (m.diff.empty()) continue;
        text += "\n";
        // A length of zero means that no diff has been added yet, so the offset is set once, at
        // the first diff.
        if (details.diff_length == 0) details.diff_offset = text.size();
        text += m.diff;
        // The span runs from the first diff to the end of the latest, separators included: diffs
        // of 40 and 30 bytes give 40, then 71.
        details.diff_length = text.size() - details.diff_offset;
    }
    if (golden_mismatch && !place.name.empty()) text += "\n" + accept_line(place);
    if (golden_mismatch && place.settings != nullptr && place.settings->actual_dir) {
        std::string problems;
        // Problems are gathered apart from `text`, so that the failure text handed over is the
        // same for each golden file.
        for (const check_mismatch& m : mismatches) {
            if (m.golden_file.empty()) continue;
            // The path as the file system names it, not as it is shown: a '\'
            // stays a name's byte where it is not a separator.
            const fs::path relative =
                (golden_dir() / m.golden_file).lexically_relative(project_root());
            if (const auto problem = leave_actual_output(*place.settings->actual_dir, relative,
                                                         m.accepted, text + "\n")) {
                problems += "\n" + *problem;
            }
        }
        text += problems;
    }
    runner::fail(text, std::move(details), first.where);
}

}  // namespace golden
