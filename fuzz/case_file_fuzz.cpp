// The case file parser, fed whole files: a file parses or is a case_file_error
// naming the file and a line of it, never anything else; what parses keeps the
// rules of the language (a run, checks within the home, patterns that match no
// empty text, no variable of the suite's own).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "golden/case_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::bytes_of(data, size);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    try {
        const golden::case_definition c = golden::parse_case("c", "c.case", text);
        if (c.runs.empty()) fuzz::property_failed("a parsed case has a run");
        for (const golden::case_check& check : c.checks) {
            if (check.line == 0 || check.line > lines) fuzz::property_failed("a check's line");
            if (check.what != golden::case_check::kind::stderr_contains &&
                check.what != golden::case_check::kind::stdout_contains &&
                (check.text.empty() || check.text.front() == '/' ||
                 ("/" + check.text + "/").find("/../") != std::string::npos)) {
                fuzz::property_failed("a checked path stays in the home", check.text);
            }
        }
        for (const golden::case_env& variable : c.env) {
            if (variable.name == "HOME" || variable.name == "ROOK" || variable.name == "LIVE") {
                fuzz::property_failed("env never sets the suite's variables");
            }
        }
        for (const golden::case_redaction& redaction : c.redactions) {
            if (redaction.compiled.matches("")) fuzz::property_failed("a redaction matches text");
        }
    } catch (const golden::case_file_error& error) {
        const std::string_view what = error.what();
        if (!what.starts_with("c.case:")) fuzz::property_failed("an error names the file", what);
        std::size_t line = 0;
        for (std::size_t i = 7; i < what.size() && what[i] >= '0' && what[i] <= '9'; ++i) {
            line = line * 10 + static_cast<std::size_t>(what[i] - '0');
        }
        if (line == 0 || line > lines) fuzz::property_failed("an error names a line", what);
    }
    return 0;
}
