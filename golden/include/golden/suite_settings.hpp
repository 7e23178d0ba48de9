// The suite's own settings, read from the environment once before anything
// runs: the re-recording mode, whether the run is in CI, and where failed
// golden checks leave the actual outputs.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "golden/update_mode.hpp"

namespace golden {

namespace fs = std::filesystem;

// Where failed golden checks leave their actual outputs; when unset or empty,
// the second one, which Bazel sets and archives.
inline constexpr const char* actual_dir_variable = "GOLDEN_ROOK_ACTUAL_DIR";
inline constexpr const char* undeclared_outputs_variable = "TEST_UNDECLARED_OUTPUTS_DIR";

struct suite_settings {
    update_mode mode = update_mode::off;
    // CI is set to anything but empty, "0" or "false".
    bool ci = false;
    // Where failed golden checks leave the actual outputs, when anywhere.
    std::optional<fs::path> actual_dir;
    // The suite program as the person ran it, for the hints of failure texts.
    std::string program = "build/golden_rook";
};

// A setting the run cannot start with; what() is the text after "error: ".
class suite_setting_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// True for a CI variable that says the run is in CI: set, and not empty, "0"
// or "false".
bool ci_is_set(const char* value);

// Reads the settings from the environment. Refuses (suite_setting_error, or
// std::invalid_argument for a GOLDEN_ROOK_UPDATE value that means nothing): a
// writing mode in CI unless GOLDEN_ROOK_UPDATE is "always", the review mode
// without a terminal on standard input, an actual-output folder that is the
// project root or lies in the golden folder (links resolved), one that cannot
// be made or written (it is created when missing).
suite_settings read_suite_settings(std::string program);

}  // namespace golden
