/*
 * Replaces varying parts of a text with bracketed placeholders. Fixed values go first, in one pass
 * over the original text; each pattern then runs line by line over the result of the step before.
 * Values are kept longest first, while patterns keep the order in which they were added, so that
 * order can change the outcome.
 */
#include "golden/replacements.hpp"

#include <algorithm>

#include "common/lines.hpp"

namespace golden {

// An empty value would match everywhere without moving apply() forward, so it is ignored. A
// repeated value keeps its first name. Sorting by length lets "/home/a/b" win over "/home/a" where
// both match.
void text_replacements::add_value(std::string value, const std::string& name) {
    if (value.empty() || std::any_of(values_.begin(), values_.end(),
                                     [&](const auto& v) { return v.first == value; })) {
        return;
    }
    values_.emplace_back(std::move(value), "[" + name + "]");
    std::stable_sort(values_.begin(), values_.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void text_replacements::add_pattern(pattern p, const std::string& name) {
    patterns_.emplace_back(std::move(p), "[" + name + "]");
}

// Names shared by several values or patterns are listed once, at their first place, with the
// built-in ones in front.
std::vector<std::string> text_replacements::placeholders() const {
    std::vector<std::string> names;
    const auto add = [&](std::string name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    };
    for (const std::string_view name : builtin_placeholders) add("[" + std::string(name) + "]");
    for (const auto& value : values_) add(value.second);
    for (const auto& p : patterns_) add(p.second);
    return names;
}

std::string text_replacements::apply(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto value = std::find_if(values_.begin(), values_.end(), [&](const auto& v) {
            return text.compare(at, v.first.size(), v.first) == 0;
        });
        if (value == values_.end()) {
            out += text[at++];
        } else {
            out += value->second;
            at += value->first.size();
        }
    }
    for (const auto& [p, replacement] : patterns_) {
        std::string replaced;
        replaced.reserve(out.size());
        // The step limit grows with the text as this pattern finds it, after earlier replacements.
        // Exceeding it throws, so no partly replaced text is returned.
        const std::size_t limit = work_factor * out.size() + work_floor;
        pattern_searcher searcher(p, limit);
        for (const std::string_view text_line : common::lines(out)) {
            const std::string_view line = common::without_feed(text_line);
            searcher.start(line);
            std::size_t from = 0;
            while (from <= line.size()) {
                std::optional<pattern_match> found;
                try {
                    found = searcher.search(from);
                } catch (const pattern_work_exceeded&) {
                    throw replacement_error("the pattern '" + p.text() + "' of " + replacement +
                                            " took more than " + std::to_string(limit) +
                                            " steps (positions times ways through the pattern) "
                                            "on a text of " +
                                            std::to_string(out.size()) + " bytes");
                }
                if (!found) break;
                replaced.append(line.substr(from, found->start - from));
                replaced += replacement;
                // An empty match (a case's patterns match no empty text) still moves on.
                from = std::max(found->end, found->start + 1);
                // The character stepped over must be copied: an empty match at 2 in "abcd" adds
                // the placeholder, then "c", and goes on from 3.
                if (found->end == found->start && found->start < line.size()) {
                    replaced += line[found->start];
                }
            }
            // After an empty match at the line's end, from is one past its size, where substr
            // would throw.
            if (from < line.size()) replaced.append(line.substr(from));
            // The feed is put back only where there was one, so a last line without it stays so.
            if (line.size() < text_line.size()) replaced += '\n';
        }
        out = std::move(replaced);
    }
    return out;
}

}  // namespace golden
