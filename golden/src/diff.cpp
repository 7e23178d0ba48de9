#include "golden/diff.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "common/lines.hpp"
#include "common/utf8.hpp"
#include "edit_script.hpp"

namespace golden {

namespace {

// Length of the well-formed UTF-8 sequence at `at`, or 0 when there is none.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    const common::utf8_sequence sequence = common::decode_utf8(text, at);
    return sequence.code_point ? sequence.length : 0;
}

void append_hex(std::string& out, unsigned char c) {
    constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 0xF];
}

// A text cut into lines, each keeping its line feed (so that a last line
// without one differs from the same line with one), by where each line starts:
// 4 bytes a line for a text under 4 GiB, 8 above.
class line_table {
  public:
    explicit line_table(std::string_view text) : text_(text) {
        // Counted first, so that the table takes no more than it holds.
        const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        lines_ = feeds + (text.empty() || text.back() == '\n' ? 0 : 1);
        const bool small = text.size() <= std::numeric_limits<std::uint32_t>::max();
        if (small) {
            small_starts_.reserve(lines_ + 1);
        } else {
            large_starts_.reserve(lines_ + 1);
        }
        const auto add = [&](std::size_t start) {
            if (small) {
                small_starts_.push_back(static_cast<std::uint32_t>(start));
            } else {
                large_starts_.push_back(start);
            }
        };
        for (const std::string_view line : common::lines(text)) {
            add(static_cast<std::size_t>(line.data() - text.data()));
        }
        add(text.size());
    }

    std::size_t size() const { return lines_; }
    std::string_view line(std::size_t i) const {
        return text_.substr(start(i), start(i + 1) - start(i));
    }
    // The line at `i` equals `other`'s line at `j`.
    bool same(std::size_t i, const line_table& other, std::size_t j) const {
        return line(i) == other.line(j);
    }

  private:
    std::size_t start(std::size_t i) const {
        return small_starts_.empty() ? large_starts_[i] : small_starts_[i];
    }
    std::string_view text_;
    std::size_t lines_ = 0;
    std::vector<std::uint32_t> small_starts_;
    std::vector<std::size_t> large_starts_;
};

// One changed line: a golden line removed or an actual line inserted, at its
// place in both texts (a_line in the golden text, b_line in the actual one).
// Every line between two changes is kept.
using edit = line_edit;

// The changes one after the other: those of a shortest script, or, for texts too
// different for one, lines compared at the same positions and what one text has
// beyond the other's end. A copy goes on from where the original stands.
class change_stream {
  public:
    explicit change_stream(const std::vector<edit>* listed) : listed_(listed) {}
    change_stream(const line_table* a, const line_table* b, std::size_t first, std::size_t n,
                  std::size_t m)
        : a_(a), b_(b), first_(first), n_(n), m_(m) {}

    std::optional<edit> next() {
        if (listed_ != nullptr) {
            if (index_ == listed_->size()) return std::nullopt;
            return (*listed_)[index_++];
        }
        const std::size_t both = std::min(n_, m_);
        if (insert_half_) {
            insert_half_ = false;
            const std::size_t i = first_ + index_++;
            return edit{edit_kind::insert, i + 1, i};
        }
        while (index_ < both && a_->same(first_ + index_, *b_, first_ + index_)) ++index_;
        if (index_ < both) {
            insert_half_ = true;
            return edit{edit_kind::remove, first_ + index_, first_ + index_};
        }
        // Beyond the shorter text's end: only one of the two has lines left.
        if (index_ < n_) {
            const std::size_t i = first_ + index_++;
            return edit{edit_kind::remove, i, first_ + both};
        }
        if (index_ < m_) {
            const std::size_t i = first_ + index_++;
            return edit{edit_kind::insert, first_ + both, i};
        }
        return std::nullopt;
    }

  private:
    const std::vector<edit>* listed_ = nullptr;
    const line_table* a_ = nullptr;
    const line_table* b_ = nullptr;
    std::size_t first_ = 0;
    std::size_t n_ = 0;
    std::size_t m_ = 0;
    std::size_t index_ = 0;
    bool insert_half_ = false;
};

// "start,count" of a hunk's range, as unified diffs write it: the count left out
// when it is 1, and the line before the range as its start when it is empty.
std::string hunk_range(std::size_t first, std::size_t count) {
    if (count == 1) return std::to_string(first + 1);
    return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

// The lines after the header as they are made, of which the first
// limits.max_lines are shown and the rest only counted.
class shown_lines {
  public:
    shown_lines(std::string& out, const text_limits& limits) : out_(out), limits_(limits) {}

    void header(const std::string& text) {
        if (room()) out_ += text + "\n";
    }
    // A line of a text (with its line feed, if it has one) after its sign; one
    // without a line feed is followed by a marker line.
    void line(char sign, std::string_view text) {
        const bool has_feed = !text.empty() && text.back() == '\n';
        if (room()) {
            out_ += sign;
            out_ += visible_line(has_feed ? text.substr(0, text.size() - 1) : text,
                                 limits_.max_line_bytes);
            out_ += '\n';
        }
        if (!has_feed && room()) out_ += "\\ No newline at end of file\n";
    }
    void end() {
        if (left_out_ > 0) out_ += "... " + std::to_string(left_out_) + " more lines left out\n";
    }

  private:
    // Counts a line; true when it is to be shown.
    bool room() {
        if (shown_ < limits_.max_lines) {
            ++shown_;
            return true;
        }
        ++left_out_;
        return false;
    }
    std::string& out_;
    const text_limits& limits_;
    std::size_t shown_ = 0;
    std::size_t left_out_ = 0;
};

constexpr std::size_t context = 3;

// What a hunk spans: its lines in each text, and where the next one starts.
struct hunk_extent {
    std::size_t golden_count = 0;
    std::size_t actual_count = 0;
    std::size_t golden_end = 0;  // after its last line of context
    std::optional<edit> next;    // the first change of the next hunk
};

// Walks the hunk that starts with `first` (the stream stands after it) and
// `lead` kept lines before it: changes at most 2 * context kept lines apart
// share it, and `context` kept lines (fewer at the text's end) end it. Each line
// goes to `visit(sign, text)`.
template <typename Visit>
hunk_extent walk_hunk(change_stream& stream, edit first, std::size_t lead, const line_table& golden,
                      const line_table& actual, Visit visit) {
    hunk_extent extent;
    const auto keep = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) visit(' ', golden.line(from + i));
        extent.golden_count += count;
        extent.actual_count += count;
    };
    keep(first.a_line - lead, lead);
    edit change = first;
    while (true) {
        if (change.kind == edit_kind::remove) {
            visit('-', golden.line(change.a_line));
            ++extent.golden_count;
        } else {
            visit('+', actual.line(change.b_line));
            ++extent.actual_count;
        }
        const std::size_t golden_after = after(change).first;
        extent.next = stream.next();
        const std::size_t kept = (extent.next ? extent.next->a_line : golden.size()) - golden_after;
        if (extent.next && kept <= 2 * context) {
            keep(golden_after, kept);
            change = *extent.next;
            continue;
        }
        const std::size_t trailing = std::min(context, kept);
        keep(golden_after, trailing);
        extent.golden_end = golden_after + trailing;
        return extent;
    }
}

}  // namespace

std::string visible_line(std::string_view line, std::size_t max_bytes) {
    std::string out;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t length = utf8_sequence(line, at);
        if (at + std::max<std::size_t>(length, 1) > max_bytes) break;
        const auto c = static_cast<unsigned char>(line[at]);
        if (length == 0) {
            append_hex(out, c);
            ++at;
            continue;
        }
        if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            append_hex(out, c);
        } else {
            out.append(line.substr(at, length));
        }
        at += length;
    }
    if (at < line.size()) {
        out += " [... " + std::to_string(line.size() - at) + " more bytes]";
    }
    return out;
}

std::string unified_diff(std::string_view golden, std::string_view actual,
                         std::string_view golden_label, std::string_view actual_label,
                         const text_limits& limits) {
    if (golden == actual) return {};
    std::string out =
        "--- " + std::string(golden_label) + "\n+++ " + std::string(actual_label) + "\n";
    try {
        const line_table a(golden);
        const line_table b(actual);
        // The common start and end are kept as they are; only the middle is diffed.
        std::size_t prefix = 0;
        while (prefix < a.size() && prefix < b.size() && a.same(prefix, b, prefix)) ++prefix;
        std::size_t suffix = 0;
        while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
               a.same(a.size() - 1 - suffix, b, b.size() - 1 - suffix)) {
            ++suffix;
        }
        const std::size_t n = a.size() - prefix - suffix;
        const std::size_t m = b.size() - prefix - suffix;
        std::vector<edit> listed;
        // A shortest script while it takes at most limits.max_edits edits: its
        // trace costs memory in the square of the edits.
        const bool minimal = traced_edit_script(
            n, m, limits.max_edits,
            [&](std::size_t i, std::size_t j) { return a.same(prefix + i, b, prefix + j); },
            listed);
        for (edit& change : listed) {
            change.a_line += prefix;
            change.b_line += prefix;
        }
        change_stream stream =
            minimal ? change_stream(&listed) : change_stream(&a, &b, prefix, n, m);
        if (!minimal) {
            out += "(too many differences for a shortest diff: lines compared by position)\n";
        }

        // Each hunk is walked twice: once for the counts of its header, then
        // for its lines; none is kept beyond what is shown.
        shown_lines shown(out, limits);
        std::optional<edit> next = stream.next();
        std::size_t golden_done = 0;
        while (next) {
            const edit first = *next;
            const std::size_t lead = std::min(context, first.a_line - golden_done);
            change_stream counting = stream;
            const hunk_extent extent =
                walk_hunk(counting, first, lead, a, b, [](char, std::string_view) {});
            shown.header("@@ -" + hunk_range(first.a_line - lead, extent.golden_count) + " +" +
                         hunk_range(first.b_line - lead, extent.actual_count) + " @@");
            walk_hunk(stream, first, lead, a, b,
                      [&](char sign, std::string_view text) { shown.line(sign, text); });
            next = extent.next;
            golden_done = extent.golden_end;
        }
        shown.end();
    } catch (const std::bad_alloc&) {
        // What was made is given back before the note is written.
        std::string{}.swap(out);
        out = "--- " + std::string(golden_label) + "\n+++ " + std::string(actual_label) +
              "\n(the diff was left out: not enough memory to compute it)\n";
    }
    return out;
}

std::string indented_block(std::string_view text, const text_limits& limits) {
    if (text.empty()) return "  (empty)\n";
    // The lines are walked, not kept: only the shown ones take memory.
    std::string out;
    std::size_t shown = 0;
    std::size_t left_out = 0;
    for (const std::string_view line : common::lines(text)) {
        if (shown < limits.max_lines) {
            out += "  " + visible_line(common::without_feed(line), limits.max_line_bytes) + "\n";
            ++shown;
        } else {
            ++left_out;
        }
    }
    if (left_out > 0) out += "  ... " + std::to_string(left_out) + " more lines left out\n";
    return out;
}

}  // namespace golden
