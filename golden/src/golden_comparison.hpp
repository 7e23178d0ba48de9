// The comparison of an actual output with its golden file: what the golden
// file holds, and, when the output does not match it, what differs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "golden/replacements.hpp"
#include "golden/run_step.hpp"

namespace golden {

// The golden data an actual output is compared with: its golden file, and
// whether it is a text (the replacements made in the actual output, the golden
// text's wildcards, its literal lines compared with the output as it was read)
// or bytes (compared as they are).
struct golden_data {
    enum class form { text, bytes };
    std::string file;  // relative to the golden directory: "cases/help.stdout"
    form kind = form::bytes;
    text_replacements rules = {};  // of a text only
    // The check is made when the golden file is missing (the update mode then
    // creates it); otherwise a missing golden file checks nothing.
    bool required = true;
};

// An actual output that its golden file does not accept.
struct golden_mismatch {
    std::string accepted;  // what the golden file is to hold to accept the output
    std::string compared;  // the output as compared: after the replacements of a text
    // The golden text as the output matched it against the output, unified;
    // empty when the golden file is missing.
    std::string diff;
};

struct golden_comparison {
    bool absent = false;                      // the golden file is missing
    std::string golden;                       // what it holds now; empty when missing
    std::optional<golden_mismatch> mismatch;  // none: the output matches
};

// Compares `actual` (the output as it was read) with `data`'s golden file. A
// redaction that fails, or a golden file that exists but cannot be read, ends
// the scenario at `where`.
golden_comparison compare_golden(const golden_data& data, std::string_view actual,
                                 source_position where);

}  // namespace golden
