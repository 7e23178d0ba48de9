// What a case's actual texts go through before they are compared with their
// golden texts or recorded: the built-in placeholders, which put [HOME], [ROOK]
// and [ROOT] where the sandbox home's, the tool's and the project root's paths
// stand, and the case's own redactions, which put [NAME] where a pattern
// matches.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "golden/pattern.hpp"

namespace golden {

// The names that a case cannot give a redaction of its own.
inline constexpr std::string_view builtin_placeholders[] = {"HOME", "ROOK", "ROOT"};

// A redaction that needed more work than its bound on some text.
class replacement_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class text_replacements {
  public:
    // The work that the searches of one pattern through one text may take, in
    // the steps of a pattern_searcher (positions times the ways through the
    // pattern alive at each): work_factor times the text's size, plus
    // work_floor.
    static constexpr std::size_t work_factor = 256;
    static constexpr std::size_t work_floor = std::size_t{1} << 20;

    // `value` is replaced by "[NAME]"; where two values start at one place, the
    // longer wins, and of one value added twice the first name. An empty value
    // is never replaced.
    void add_value(std::string value, const std::string& name);
    // Each match of `p` within a line is replaced by "[NAME]", after the values
    // and the patterns added before.
    void add_pattern(pattern p, const std::string& name);

    bool empty() const { return values_.empty() && patterns_.empty(); }

    // The placeholders that golden texts read as such: the built-in ones,
    // whether this text has their values or not, then those of the values and
    // patterns added ("[HOME]", ..., "[TIME]"), each once.
    std::vector<std::string> placeholders() const;

    // The text with every replacement made. Throws replacement_error when a
    // pattern's searches take more work than their bound: such a pattern
    // fails, it never takes longer.
    std::string apply(std::string_view text) const;

  private:
    std::vector<std::pair<std::string, std::string>> values_;  // longest first
    std::vector<std::pair<pattern, std::string>> patterns_;
};

}  // namespace golden
