#include "golden_match.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "common/lines.hpp"
#include "edit_script.hpp"

namespace golden {

namespace {

// A text cut into lines, each with its line feed when it has one.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    for (const std::string_view line : common::lines(text)) lines.push_back(line);
    return lines;
}

bool has_feed(std::string_view line) {
    return !line.empty() && line.back() == '\n';
}

using common::without_feed;

std::string_view without_carriage_return(std::string_view line) {
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

bool is_any_lines(std::string_view line) {
    return without_carriage_return(without_feed(line)) == any_lines;
}

// A golden line compared literally: the output line it stands for is `body`
// followed by the carriage return that ended the golden line, if one did.
struct literal_line {
    std::string_view body;
    bool carriage_return;

    bool equals(std::string_view line) const {
        return line.size() == body.size() + (carriage_return ? 1 : 0) && line.starts_with(body) &&
               (!carriage_return || line.back() == '\r');
    }
};

// The golden line (without its feed) as a literal line, when it ends in the mark.
std::optional<literal_line> as_literal(std::string_view golden) {
    const std::string_view line = without_carriage_return(golden);
    if (!line.ends_with(literal_mark)) return std::nullopt;
    return literal_line{line.substr(0, line.size() - literal_mark.size()), line != golden};
}

// An actual line (with its feed): with the replacements made, and as written.
struct actual_line {
    std::string_view text;
    std::string_view raw;
};

// The actual text's lines in both forms. The raw lines are kept apart only
// when they differ from the text; `exact` is false when the two forms did not
// have the same lines, and the text then serves as the raw one.
class actual_lines {
  public:
    explicit actual_lines(const output_text& actual) : text_(split_lines(actual.text)) {
        if (actual.raw.data() == actual.text.data() && actual.raw.size() == actual.text.size()) {
            return;
        }
        raw_ = split_lines(actual.raw);
        exact_ = raw_.size() == text_.size();
        if (!exact_) raw_.clear();
    }

    std::size_t size() const { return text_.size(); }
    actual_line operator[](std::size_t i) const {
        return {text_[i], raw_.empty() ? text_[i] : raw_[i]};
    }
    bool exact() const { return exact_; }

  private:
    std::vector<std::string_view> text_;
    std::vector<std::string_view> raw_;
    bool exact_ = true;
};

// The golden line (with its feed) matches the actual one: same ending, and the
// text matches, or for a literal line the raw text is the same. A "..." line
// pairs with no single line.
bool pairs(std::string_view golden, const actual_line& actual) {
    if (has_feed(golden) != has_feed(actual.text) || is_any_lines(golden)) return false;
    if (const auto literal = as_literal(without_feed(golden))) {
        return literal->equals(without_feed(actual.raw));
    }
    return line_matches(without_feed(golden), without_feed(actual.text));
}

// The output line as the update mode records it: its text, or the raw line
// with the literal mark where it would read as golden syntax.
std::string recorded(const actual_line& line, const std::vector<std::string>& placeholders) {
    const std::string_view raw = without_feed(line.raw);
    const bool syntax = is_any_lines(raw) || raw.find(any_text) != std::string_view::npos ||
                        as_literal(raw) ||
                        std::any_of(placeholders.begin(), placeholders.end(),
                                    [&](const std::string& p) { return raw.find(p) != raw.npos; });
    if (!syntax) return std::string(line.text);
    const std::string_view body = without_carriage_return(raw);
    std::string out(body);
    out += literal_mark;
    if (body.size() != raw.size()) out += '\r';
    if (has_feed(line.raw)) out += '\n';
    return out;
}

// The first place at or after `from` where `needle` (not empty) stands in
// `text`, or npos: Knuth-Morris-Pratt, linear in both lengths.
std::size_t find_linear(std::string_view text, std::string_view needle, std::size_t from) {
    std::vector<std::size_t> border(needle.size(), 0);
    for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
        while (k > 0 && needle[i] != needle[k]) k = border[k - 1];
        if (needle[i] == needle[k]) ++k;
        border[i] = k;
    }
    for (std::size_t i = from, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != needle[k]) k = border[k - 1];
        if (text[i] == needle[k]) ++k;
        if (k == needle.size()) return i + 1 - needle.size();
    }
    return std::string_view::npos;
}

// The golden lines [first, last) match the actual lines from `at` on.
bool block_matches(const std::vector<std::string_view>& golden, std::size_t first, std::size_t last,
                   const actual_lines& actual, std::size_t at) {
    if (actual.size() - at < last - first) return false;
    for (std::size_t i = first; i < last; ++i) {
        if (!pairs(golden[i], actual[at + (i - first)])) return false;
    }
    return true;
}

enum class step_kind : std::uint8_t { keep, remove, insert };

struct step {
    step_kind kind;
    std::size_t golden;  // index of the golden line (keep, remove)
    std::size_t actual;  // index of the actual line (keep, insert)
};

// Appends the steps of the changes from golden[first_g, first_g + n) to
// actual[first_a, ...), in order, with the kept pairs between them.
void append_steps(const std::vector<line_edit>& changes, std::size_t first_g, std::size_t first_a,
                  std::size_t n, std::vector<step>& script) {
    std::size_t x = 0;
    std::size_t y = 0;
    const auto keep_until = [&](std::size_t to_x) {
        for (; x < to_x; ++x, ++y) script.push_back({step_kind::keep, first_g + x, first_a + y});
    };
    for (const line_edit& change : changes) {
        keep_until(change.a_line);
        if (change.kind == edit_kind::remove) {
            script.push_back({step_kind::remove, first_g + change.a_line, 0});
        } else {
            script.push_back({step_kind::insert, 0, first_a + change.b_line});
        }
        std::tie(x, y) = after(change);
    }
    keep_until(n);
}

// A golden line that holds no "[..]" and pairs with itself pairs only with
// the actual line of the same bytes, so it can be looked up by them.
bool pairs_only_itself(std::string_view golden) {
    return golden.find(any_text) == std::string_view::npos && pairs(golden, {golden, golden});
}

// The lines of golden[first_g, first_g + n) and actual[first_a, first_a + m)
// that pair with at least one line of the other (a few more may be taken: the
// lines are looked up by a hash of their bytes); no other line can be kept.
// A golden line with "[..]" is tried against the actual lines until one pairs,
// and an actual line that no golden line pairs with by its bytes against each
// golden line with "[..]" that paired at all.
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> pairable_lines(
    const std::vector<std::string_view>& golden, const actual_lines& actual, std::size_t first_g,
    std::size_t first_a, std::size_t n, std::size_t m) {
    const std::hash<std::string_view> hash;
    std::vector<std::size_t> actual_hashes(m);
    for (std::size_t j = 0; j < m; ++j) actual_hashes[j] = hash(actual[first_a + j].text);
    std::vector<std::size_t> sorted_actual = actual_hashes;
    std::sort(sorted_actual.begin(), sorted_actual.end());
    const auto pairs_with_one = [&](std::size_t i) {
        for (std::size_t j = first_a; j < first_a + m; ++j) {
            if (pairs(golden[i], actual[j])) return true;
        }
        return false;
    };
    std::vector<std::size_t> golden_hashes;  // of the lines that pair only with themselves
    std::vector<std::size_t> wildcards;      // the other golden lines that pair with one
    std::vector<std::size_t> kept_golden;
    for (std::size_t i = first_g; i < first_g + n; ++i) {
        if (pairs_only_itself(golden[i])) {
            const std::size_t h = hash(golden[i]);
            if (!std::binary_search(sorted_actual.begin(), sorted_actual.end(), h)) continue;
            golden_hashes.push_back(h);
        } else {
            if (!pairs_with_one(i)) continue;
            wildcards.push_back(i);
        }
        kept_golden.push_back(i);
    }
    std::vector<std::size_t>{}.swap(sorted_actual);
    std::sort(golden_hashes.begin(), golden_hashes.end());
    std::vector<std::size_t> kept_actual;
    for (std::size_t j = 0; j < m; ++j) {
        const actual_line line = actual[first_a + j];
        if (std::binary_search(golden_hashes.begin(), golden_hashes.end(), actual_hashes[j]) ||
            std::any_of(wildcards.begin(), wildcards.end(),
                        [&](std::size_t i) { return pairs(golden[i], line); })) {
            kept_actual.push_back(first_a + j);
        }
    }
    return {std::move(kept_golden), std::move(kept_actual)};
}

// A shortest script from golden[first_g, first_g + n) to actual[first_a,
// first_a + m) whatever its length, appended to `script`: the one of the
// lines that can pair at all, in linear space; every other line is a change.
void append_linear_steps(const std::vector<std::string_view>& golden, const actual_lines& actual,
                         std::size_t first_g, std::size_t first_a, std::size_t n, std::size_t m,
                         std::vector<step>& script) {
    const auto pairable = pairable_lines(golden, actual, first_g, first_a, n, m);
    const std::vector<std::size_t>& g = pairable.first;
    const std::vector<std::size_t>& a = pairable.second;
    // Each kept pair, with the lines since the one before removed, then
    // inserted; the end of both ranges last.
    std::size_t next_g = first_g;
    std::size_t next_a = first_a;
    const auto keep = [&](std::size_t golden_line, std::size_t actual_line) {
        for (; next_g < golden_line; ++next_g) script.push_back({step_kind::remove, next_g, 0});
        for (; next_a < actual_line; ++next_a) script.push_back({step_kind::insert, 0, next_a});
        if (golden_line < first_g + n) script.push_back({step_kind::keep, next_g++, next_a++});
    };
    std::size_t x = 0;
    std::size_t y = 0;
    linear_edit_script(
        g.size(), a.size(),
        [&](std::size_t i, std::size_t j) { return pairs(golden[g[i]], actual[a[j]]); },
        [&](const line_edit& change) {
            for (; x < change.a_line; ++x, ++y) keep(g[x], a[y]);
            std::tie(x, y) = after(change);
        });
    for (; x < g.size(); ++x, ++y) keep(g[x], a[y]);
    keep(first_g + n, first_a + m);
}

// The golden and actual lines paired: the common start and end, then a
// shortest script for the middle, traced when it takes at most `max_edits`
// edits, else in linear space (as short, another choice among equals).
std::vector<step> pair_lines(const std::vector<std::string_view>& golden,
                             const actual_lines& actual, std::size_t max_edits) {
    std::size_t prefix = 0;
    while (prefix < golden.size() && prefix < actual.size() &&
           pairs(golden[prefix], actual[prefix])) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < golden.size() - prefix && suffix < actual.size() - prefix &&
           pairs(golden[golden.size() - 1 - suffix], actual[actual.size() - 1 - suffix])) {
        ++suffix;
    }
    const std::size_t n = golden.size() - prefix - suffix;
    const std::size_t m = actual.size() - prefix - suffix;
    std::vector<step> script;
    for (std::size_t i = 0; i < prefix; ++i) script.push_back({step_kind::keep, i, i});
    std::vector<line_edit> changes;
    const auto same = [&](std::size_t i, std::size_t j) {
        return pairs(golden[prefix + i], actual[prefix + j]);
    };
    if (traced_edit_script(n, m, max_edits, same, changes)) {
        append_steps(changes, prefix, prefix, n, script);
    } else {
        append_linear_steps(golden, actual, prefix, prefix, n, m, script);
    }
    for (std::size_t i = 0; i < suffix; ++i) {
        script.push_back({step_kind::keep, prefix + n + i, prefix + m + i});
    }
    return script;
}

// Walks the script as the two results read it: each kept pair, and each change
// (the removed and inserted lines between two kept pairs), with the "..." lines
// it removed.
template <typename Keep, typename Change>
void walk_changes(const std::vector<std::string_view>& golden, const std::vector<step>& script,
                  Keep keep, Change change) {
    std::size_t i = 0;
    while (i < script.size()) {
        if (script[i].kind == step_kind::keep) {
            keep(script[i]);
            ++i;
            continue;
        }
        std::vector<std::size_t> removed;
        std::vector<std::size_t> inserted;
        std::vector<std::size_t> dots;
        for (; i < script.size() && script[i].kind != step_kind::keep; ++i) {
            if (script[i].kind == step_kind::insert) {
                inserted.push_back(script[i].actual);
            } else if (is_any_lines(golden[script[i].golden])) {
                dots.push_back(script[i].golden);
            } else {
                removed.push_back(script[i].golden);
            }
        }
        change(removed, inserted, dots);
    }
}

// The inserted lines of a change with "..." lines that replace removed golden
// lines: as many at the start as lines were removed before the first "...",
// and at the end as lines were removed after the last; the "..." stands for
// the lines between. Gives the counts at the start and the end.
std::pair<std::size_t, std::size_t> replaced_around_dots(const std::vector<std::size_t>& removed,
                                                         std::size_t inserted,
                                                         const std::vector<std::size_t>& dots) {
    const auto before = static_cast<std::size_t>(std::count_if(
        removed.begin(), removed.end(), [&](std::size_t i) { return i < dots.front(); }));
    const auto after = static_cast<std::size_t>(std::count_if(
        removed.begin(), removed.end(), [&](std::size_t i) { return i > dots.back(); }));
    const std::size_t head = std::min(before, inserted);
    return {head, std::min(after, inserted - head)};
}

// The placeholders that mark an output line for the literal form: none when the
// raw lines are not known, since the text's own are then the replacements'.
const std::vector<std::string>& marking_placeholders(const output_text& actual,
                                                     const actual_lines& lines) {
    static const std::vector<std::string> none;
    return lines.exact() ? actual.placeholders : none;
}

}  // namespace

bool has_wildcards(std::string_view golden) {
    const std::vector<std::string_view> lines = split_lines(golden);
    return std::any_of(lines.begin(), lines.end(), [](std::string_view line) {
        if (as_literal(without_feed(line))) return false;
        return is_any_lines(line) || line.find(any_text) != std::string_view::npos;
    });
}

bool line_matches(std::string_view pattern, std::string_view line) {
    if (const auto literal = as_literal(pattern)) return literal->equals(line);
    std::size_t wild = pattern.find(any_text);
    if (wild == std::string_view::npos) return pattern == line;
    const std::string_view head = pattern.substr(0, wild);
    const std::size_t last_wild = pattern.rfind(any_text);
    const std::string_view tail = pattern.substr(last_wild + any_text.size());
    if (line.size() < head.size() + tail.size() || !line.starts_with(head) ||
        !line.ends_with(tail)) {
        return false;
    }
    // The pieces between the first and the last wildcard, each at its leftmost
    // place after the one before, within what head and tail leave.
    const std::string_view middle = line.substr(0, line.size() - tail.size());
    std::size_t at = head.size();
    while (wild < last_wild) {
        const std::size_t start = wild + any_text.size();
        const std::size_t next = pattern.find(any_text, start);
        const std::string_view piece = pattern.substr(start, next - start);
        if (!piece.empty()) {
            const std::size_t found = find_linear(middle, piece, at);
            if (found == std::string_view::npos) return false;
            at = found + piece.size();
        }
        wild = next;
    }
    return true;
}

bool text_matches(std::string_view golden, std::string_view actual) {
    return text_matches(golden, output_text{actual, actual});
}

bool text_matches(std::string_view golden, const output_text& actual) {
    // A literal line may read as the text and still differ from the raw line.
    if (golden == actual.text && golden.find(literal_mark) == std::string_view::npos) return true;
    const std::vector<std::string_view> g = split_lines(golden);
    const actual_lines a(actual);
    // The runs of golden lines between "..." lines, as [first, last).
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= g.size(); ++i) {
        if (i == g.size() || is_any_lines(g[i])) {
            runs.emplace_back(start, i);
            start = i + 1;
        }
    }
    // runs.size() is one more than the number of "..." lines; the first run is
    // bound to the start of the actual text and the last to its end, either
    // empty when the golden text starts or ends with "...".
    if (runs.size() == 1) return block_matches(g, 0, g.size(), a, 0) && a.size() == g.size();
    const auto [first_begin, first_end] = runs.front();
    if (!block_matches(g, first_begin, first_end, a, 0)) return false;
    std::size_t at = first_end - first_begin;
    for (std::size_t r = 1; r + 1 < runs.size(); ++r) {
        const auto [begin, end] = runs[r];
        if (begin == end) continue;
        while (at < a.size() && !block_matches(g, begin, end, a, at)) ++at;
        if (at == a.size()) return false;
        at += end - begin;
    }
    const auto [last_begin, last_end] = runs.back();
    const std::size_t length = last_end - last_begin;
    return a.size() >= at + length && block_matches(g, last_begin, last_end, a, a.size() - length);
}

std::string golden_as_matched(std::string_view golden, std::string_view actual,
                              std::size_t max_edits) {
    return golden_as_matched(golden, output_text{actual, actual}, max_edits);
}

std::string golden_as_matched(std::string_view golden, const output_text& actual,
                              std::size_t max_edits) {
    const std::vector<std::string_view> g = split_lines(golden);
    const actual_lines a(actual);
    std::string out;
    walk_changes(
        g, pair_lines(g, a, max_edits), [&](const step& kept) { out += a[kept.actual].text; },
        [&](const auto& removed, const auto& inserted, const auto& dots) {
            if (dots.empty()) {
                for (const std::size_t i : removed) out += g[i];
                return;
            }
            // The removed lines before the "...", the lines it stands for,
            // the removed lines after it.
            const auto [head, tail] = replaced_around_dots(removed, inserted.size(), dots);
            for (const std::size_t i : removed) {
                if (i < dots.front()) out += g[i];
            }
            std::string taken;
            for (std::size_t i = head; i < inserted.size() - tail; ++i) {
                taken += a[inserted[i]].text;
            }
            std::string after;
            for (const std::size_t i : removed) {
                if (i > dots.front()) after += g[i];
            }
            // A last line without a line feed stays last.
            out += has_feed(taken) || taken.empty() ? taken + after : after + taken;
        });
    return out;
}

std::string golden_rerecorded(std::string_view golden, std::string_view actual,
                              std::size_t max_edits) {
    return golden_rerecorded(golden, output_text{actual, actual}, max_edits);
}

std::string golden_rerecorded(std::string_view golden, const output_text& actual,
                              std::size_t max_edits) {
    const std::vector<std::string_view> g = split_lines(golden);
    const actual_lines a(actual);
    const std::vector<std::string>& placeholders = marking_placeholders(actual, a);
    std::string out;
    walk_changes(
        g, pair_lines(g, a, max_edits), [&](const step& kept) { out += g[kept.golden]; },
        [&](const auto& removed, const auto& inserted, const auto& dots) {
            if (dots.empty()) {
                for (const std::size_t i : inserted) out += recorded(a[i], placeholders);
                return;
            }
            // The lines that replace golden lines before the "..." come first,
            // those that replace golden lines after it last; the "..." keeps
            // standing for the rest.
            auto [head, tail] = replaced_around_dots(removed, inserted.size(), dots);
            // The output's last line, without a line feed, cannot stand before the "...".
            if (head > 0 && head == inserted.size() && !has_feed(a[inserted.back()].text)) --head;
            for (std::size_t i = 0; i < head; ++i) out += recorded(a[inserted[i]], placeholders);
            out += g[dots.front()];
            for (std::size_t i = inserted.size() - tail; i < inserted.size(); ++i) {
                out += recorded(a[inserted[i]], placeholders);
            }
        });
    return out;
}

}  // namespace golden
