/*
 * Turns a byte pattern into a flat list of steps and runs those steps over a line to find the
 * leftmost match and, from that start, the longest. Compilation parses the text into a node tree,
 * bounds its size, then writes the steps and a table of what each first byte can start. A search
 * moves two thread lists along the line in lockstep, one for the current position and one for the
 * next, so it never backtracks. start() has to set the line before search(). Later searches of
 * that line reuse what earlier ones learnt about dead ends, and all their work counts towards one
 * limit.
 */
#include "golden/pattern.hpp"

#include <algorithm>
#include <limits>

namespace golden {

namespace {

// A parsed pattern as a tree in one vector; children by index.
struct node {
    // `empty` writes no step. It is also the filler node that parsing returns once an error is
    // recorded.
    enum class kind : std::uint8_t { bytes, line_start, line_end, empty, sequence, either, repeat };
    explicit node(kind k = kind::empty, std::bitset<256> s = {}) : what(k), set(s) {}
    kind what;
    std::bitset<256> set;  // bytes
    // Indices into nodes_ rather than pointers, because nodes_ may move its elements whenever a
    // node is added.
    std::vector<std::size_t> children;
    std::size_t min = 0;  // repeat
    std::size_t max = 0;  // repeat; unbounded when `unbounded`
    // When set, steps() and emit() ignore max, which is then left at 0.
    bool unbounded = false;
};

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The counter is wider than a byte, so a range ending at 255 still ends the loop. A range with
// first > last gives an empty set.
std::bitset<256> range_set(unsigned char first, unsigned char last) {
    std::bitset<256> set;
    for (unsigned c = first; c <= last; ++c) set.set(c);
    return set;
}

// Fixed ASCII ranges, so the result does not depend on the locale.
std::bitset<256> word_set() {
    return range_set('a', 'z') | range_set('A', 'Z') | range_set('0', '9') | range_set('_', '_');
}

std::bitset<256> space_set() {
    std::bitset<256> set;
    for (const char c : std::string_view(" \t\n\r\v\f")) set.set(static_cast<unsigned char>(c));
    return set;
}

}  // namespace

// Parses by recursive descent, each level of recursion a nested group (at most
// max_depth), then writes the steps out.
class pattern_compiler {
  public:
    // Keeps a view: the text must live until run() returns. The finished pattern gets its own
    // copy.
    explicit pattern_compiler(std::string_view text) : text_(text) {}

    // The step count is checked before anything is written, so a short text with nested bounds is
    // refused without first being expanded.
    compiled_pattern run() {
        if (text_.empty()) return pattern_error{0, "the pattern is empty"};
        if (text_.size() > pattern::max_text) {
            return pattern_error{
                pattern::max_text,
                "the pattern is longer than " + std::to_string(pattern::max_text) + " bytes"};
        }
        // Stops at the end of the text or at a ')' that no open group takes, and the second case
        // is reported below.
        const std::size_t root = either(0);
        // Must come before the other checks: after an error at_ stands at the end and the tree
        // holds filler nodes.
        if (error_) return *error_;
        if (at_ < text_.size()) return pattern_error{at_, "')' without a group to close"};
        // The extra one is the closing accept step. steps() saturates at max_steps + 1, so an
        // oversized tree still fails here without overflow.
        if (steps(root) + 1 > pattern::max_steps) {
            return pattern_error{0, "the pattern takes more than " +
                                        std::to_string(pattern::max_steps) +
                                        " steps with its repetitions written out"};
        }
        pattern result;
        result.text_ = std::string(text_);
        // emit(), add(), here() and entry_table() write through this pointer to the local result,
        // so they may be called only from here until run() returns.
        result_ = &result;
        emit(root);
        // Accept comes last, so every byte or anchor step has a step after it. The searcher relies
        // on this when it goes on at pc + 1.
        add({pattern::op::accept, 0, 0, 0});
        entry_table();
        return result;
    }

  private:
    // Keeps the first error and drops later ones. Moving at_ to the end makes the parsing loops
    // stop, and the filler index lets callers return normally.
    std::size_t fail(std::size_t offset, std::string reason) {
        if (!error_) error_ = pattern_error{offset, std::move(reason)};
        at_ = text_.size();
        return make(node());
    }

    std::size_t make(node n) {
        nodes_.push_back(std::move(n));
        return nodes_.size() - 1;
    }

    // A lone alternative is returned without a wrapper. An alternative may be empty: "a|" has an
    // empty sequence as its second child and so also matches empty text.
    std::size_t either(std::size_t depth) {
        node alternatives(node::kind::either);
        alternatives.children.push_back(sequence(depth));
        while (at_ < text_.size() && text_[at_] == '|') {
            ++at_;
            alternatives.children.push_back(sequence(depth));
        }
        if (alternatives.children.size() == 1) return alternatives.children.front();
        return make(std::move(alternatives));
    }

    // Leaves '|' and ')' unread for the caller: either() takes the first, and atom() or run()
    // deals with the second.
    std::size_t sequence(std::size_t depth) {
        node items(node::kind::sequence);
        while (at_ < text_.size() && text_[at_] != '|' && text_[at_] != ')') {
            const std::size_t item = repeated(depth);
            if (error_) return item;
            items.children.push_back(item);
        }
        return make(std::move(items));
    }

    // Applies at most one repetition to an atom. The loop goes round again only to catch a second
    // one, as in "a**", where the star at offset 2 is reported.
    std::size_t repeated(std::size_t depth) {
        const std::size_t start = at_;
        std::size_t item = atom(depth);
        bool quantified = false;
        while (!error_ && at_ < text_.size()) {
            const char c = text_[at_];
            node repeat(node::kind::repeat);
            if (c == '*' || c == '+' || c == '?') {
                repeat.min = c == '+' ? 1 : 0;
                repeat.max = c == '?' ? 1 : 0;
                repeat.unbounded = c != '?';
                ++at_;
            } else if (c == '{') {
                // bound() has already recorded the error, so any index will do as the result.
                if (!bound(repeat)) return item;
            } else {
                break;
            }
            if (quantified) return fail(at_ - 1, "a repetition follows a repetition");
            // Looks at the bare anchor node only. A group such as "(^)" is a sequence node, so
            // "(^)*" passes this test.
            if (nodes_[item].what == node::kind::line_start ||
                nodes_[item].what == node::kind::line_end) {
                return fail(start, "'^' and '$' cannot be repeated");
            }
            quantified = true;
            repeat.children.push_back(item);
            item = make(std::move(repeat));
        }
        return item;
    }

    // {m}, {m,} or {m,n} at at_.
    bool bound(node& repeat) {
        // Remembers the '{' for error offsets and steps over it.
        const std::size_t start = at_++;
        // Reads decimal digits and tells whether there were any; without digits the value is 0.
        const auto number = [&](std::size_t& value) {
            const std::size_t first = at_;
            value = 0;
            while (at_ < text_.size() && is_digit(static_cast<unsigned char>(text_[at_]))) {
                // Clamping at each digit keeps a long number from overflowing, while max_repeat +
                // 1 is still recognised below as too large. The remaining digits are still
                // consumed.
                value =
                    std::min<std::size_t>(value * 10 + static_cast<std::size_t>(text_[at_] - '0'),
                                          pattern::max_repeat + 1);
                ++at_;
            }
            return at_ > first;
        };
        const auto bad = [&] {
            fail(start, "'{' starts a bound {m}, {m,} or {m,n}");
            return false;
        };
        // The lower number is required, so "{,3}" is refused.
        if (!number(repeat.min)) return bad();
        // Covers {m}: without a comma both ends are m.
        repeat.max = repeat.min;
        if (at_ < text_.size() && text_[at_] == ',') {
            ++at_;
            // No digits after the comma means no upper limit, so "{2,}" gives min 2 and unbounded.
            repeat.unbounded = !number(repeat.max);
        }
        if (at_ >= text_.size() || text_[at_] != '}') return bad();
        ++at_;
        if (repeat.min > pattern::max_repeat ||
            (!repeat.unbounded && repeat.max > pattern::max_repeat)) {
            fail(start, "a bound is at most " + std::to_string(pattern::max_repeat));
            return false;
        }
        // Equal ends are accepted, {0} included, for which emit() writes nothing.
        if (!repeat.unbounded && repeat.max < repeat.min) {
            fail(start, "a bound {m,n} needs m <= n");
            return false;
        }
        return true;
    }

    // Needs at_ inside the text. sequence() stops before '|' and ')', so neither arrives here,
    // while a stray ']' or '}' is an ordinary byte.
    std::size_t atom(std::size_t depth) {
        const std::size_t start = at_;
        const char c = text_[at_++];
        switch (c) {
            case '(': {
                // Checked before descending, which bounds the recursion here and later in steps()
                // and emit(), since both follow the same nesting.
                if (depth + 1 > pattern::max_depth) {
                    return fail(start,
                                "groups nested deeper than " + std::to_string(pattern::max_depth));
                }
                const std::size_t inner = either(depth + 1);
                if (error_) return inner;
                if (at_ >= text_.size() || text_[at_] != ')') {
                    return fail(start, "the group is not closed");
                }
                ++at_;
                return inner;
            }
            case '*':
            case '+':
            case '?':
            case '{':
                return fail(start, std::string("nothing to repeat before '") + c + "'");
            case '[':
                return byte_class(start);
            case '.':
                // All 256 bytes, newline included.
                return make(node(node::kind::bytes, std::bitset<256>().set()));
            case '^':
                return make(node(node::kind::line_start));
            case '$':
                return make(node(node::kind::line_end));
            case '\\': {
                std::bitset<256> set;
                // escape() has recorded the error; the node is filler.
                if (!escape(start, set)) return make(node());
                return make(node(node::kind::bytes, set));
            }
            default: {
                std::bitset<256> set;
                set.set(static_cast<unsigned char>(c));
                return make(node(node::kind::bytes, set));
            }
        }
    }

    // The escape whose backslash is at `start` (at_ after it), as a set.
    bool escape(std::size_t start, std::bitset<256>& set) {
        // The single-byte escapes add to `set`, so callers pass an empty one.
        if (at_ >= text_.size()) {
            fail(start, "the pattern ends with a lone '\\'");
            return false;
        }
        const auto c = static_cast<unsigned char>(text_[at_++]);
        switch (c) {
            case 'd':
                set = range_set('0', '9');
                return true;
            case 'D':
                // The complement is over all 256 bytes, so \D, \W and \S also take bytes from 0x80
                // up.
                set = ~range_set('0', '9');
                return true;
            case 'w':
                set = word_set();
                return true;
            case 'W':
                set = ~word_set();
                return true;
            case 's':
                set = space_set();
                return true;
            case 'S':
                set = ~space_set();
                return true;
            case 't':
                set.set('\t');
                return true;
            case 'n':
                set.set('\n');
                return true;
            case 'r':
                set.set('\r');
                return true;
            default:
                // Letters and digits without a meaning are refused instead of standing for
                // themselves. ASCII punctuation falls through and does stand for itself, so "\."
                // is a plain dot.
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c >= 0x80) {
                    fail(start, std::string("unknown escape '\\") + static_cast<char>(c) + "'");
                    return false;
                }
                set.set(c);
                return true;
        }
    }

    // Entered just after the '['. Collects items until the closing ']', then complements the whole
    // set if a '^' came first.
    std::size_t byte_class(std::size_t start) {
        std::bitset<256> set;
        const bool negated = at_ < text_.size() && text_[at_] == '^';
        if (negated) ++at_;
        // A ']' in first place is an ordinary byte, after '^' too: "[]a]" takes ']' or 'a', and
        // "[^]a]" takes everything else.
        bool first = true;
        while (true) {
            if (at_ >= text_.size()) return fail(start, "the class '[' is not closed");
            const char c = text_[at_];
            if (c == ']' && !first) break;
            first = false;
            std::bitset<256> item;
            unsigned char low = 0;
            bool single = false;
            const std::size_t item_start = at_++;
            if (c == '\\') {
                if (!escape(item_start, item)) return make(node());
                // Separates escapes for one byte, such as \n, from classes such as \d, which
                // cannot begin a range.
                single = item.count() == 1;
                if (single) {
                    // The set holds exactly one byte; this finds which.
                    for (unsigned b = 0; b < 256; ++b) {
                        if (item.test(b)) low = static_cast<unsigned char>(b);
                    }
                }
            } else {
                low = static_cast<unsigned char>(c);
                item.set(low);
                single = true;
            }
            // A '-' makes a range only between a single byte and something other than ']'. In
            // "[a-]" it is a plain byte, and so it is in "[\d-z]", which takes digits, '-' and
            // 'z'.
            if (single && at_ + 1 < text_.size() && text_[at_] == '-' && text_[at_ + 1] != ']') {
                ++at_;
                const std::size_t high_start = at_;
                unsigned char high = static_cast<unsigned char>(text_[at_++]);
                if (high == '\\') {
                    std::bitset<256> upper;
                    if (!escape(high_start, upper)) return make(node());
                    // A class such as \d has no single upper end, so "[a-\d]" is an error.
                    if (upper.count() != 1) return fail(high_start, "a range ends with one byte");
                    for (unsigned b = 0; b < 256; ++b) {
                        if (upper.test(b)) high = static_cast<unsigned char>(b);
                    }
                }
                if (high < low) return fail(item_start, "a range's end comes before its start");
                item = range_set(low, high);
            }
            set |= item;
        }
        ++at_;
        // Done after all items are joined, so the complement covers ranges and escapes alike.
        if (negated) set.flip();
        return make(node(node::kind::bytes, set));
    }

    // The steps a node takes when written out, saturated past the limit.
    std::size_t steps(std::size_t index) const {
        // Results stop at this value, one more than allowed, so sums and products of them stay
        // small.
        constexpr std::size_t cap = pattern::max_steps + 1;
        const node& n = nodes_[index];
        const auto sum = [&](std::size_t a, std::size_t b) { return std::min(cap, a + b); };
        switch (n.what) {
            case node::kind::bytes:
            case node::kind::line_start:
            case node::kind::line_end:
                return 1;
            case node::kind::empty:
                return 0;
            case node::kind::sequence: {
                std::size_t total = 0;
                for (const std::size_t child : n.children) total = sum(total, steps(child));
                return total;
            }
            case node::kind::either: {
                std::size_t total = 0;
                // Two more for a split and a jump. The last alternative writes neither, so the
                // count is an upper bound.
                for (const std::size_t child : n.children) total = sum(total, steps(child) + 2);
                return total;
            }
            case node::kind::repeat: {
                // Two more per copy cover its split or its loop's split and jump. They also make
                // copies of an empty body count, so nested repetitions of "()" reach the limit
                // instead of keeping emit() looping over nothing.
                const std::size_t one = steps(n.children.front()) + 2;
                // Without an upper limit there are min copies plus the loop's body. For "a{2,}"
                // the estimate is 3 * 3 + 1 = 10, while emit() writes 5 steps.
                const std::size_t copies = n.unbounded ? n.min + 1 : n.max;
                return std::min(cap, one * copies + 1);
            }
        }
        return cap;
    }

    // The index the next step will get, used as the target for jumps to code not yet written.
    std::uint32_t here() const { return static_cast<std::uint32_t>(result_->steps_.size()); }

    std::uint32_t add(pattern::step s) {
        result_->steps_.push_back(s);
        return here() - 1;
    }

    // Writes a node's steps so that finishing them leads to here(), the step written next.
    // Recursion into the same child more than once makes separate copies, each with its own set.
    void emit(std::size_t index) {
        const node& n = nodes_[index];
        switch (n.what) {
            case node::kind::bytes:
                result_->sets_.push_back(n.set);
                add({pattern::op::bytes, 0, 0,
                     static_cast<std::uint32_t>(result_->sets_.size() - 1)});
                return;
            case node::kind::line_start:
                add({pattern::op::line_start, 0, 0, 0});
                return;
            case node::kind::line_end:
                add({pattern::op::line_end, 0, 0, 0});
                return;
            case node::kind::empty:
                return;
            case node::kind::sequence:
                for (const std::size_t child : n.children) emit(child);
                return;
            case node::kind::either: {
                // split L1, next; L1: a; jump end; next: split L2, ...; last: z
                std::vector<std::uint32_t> jumps;
                // "a|b" becomes 0 split(1, 3), 1 a, 2 jump 4, 3 b, 4 accept. Targets ahead are
                // filled in once their index is known.
                for (std::size_t i = 0; i + 1 < n.children.size(); ++i) {
                    const std::uint32_t split = add({pattern::op::split, 0, 0, 0});
                    result_->steps_[split].next = here();
                    emit(n.children[i]);
                    jumps.push_back(add({pattern::op::jump, 0, 0, 0}));
                    result_->steps_[split].other = here();
                }
                emit(n.children.back());
                for (const std::uint32_t jump : jumps) result_->steps_[jump].next = here();
                return;
            }
            case node::kind::repeat: {
                const std::size_t child = n.children.front();
                for (std::size_t i = 0; i < n.min; ++i) emit(child);
                // "a+" becomes 0 a, 1 split(2, 4), 2 a, 3 jump 1, 4 accept. If the body can match
                // empty text, the jump returns to a split already in the thread list, and follow()
                // stops there.
                if (n.unbounded) {
                    // loop: split body, out; body; jump loop
                    const std::uint32_t loop = add({pattern::op::split, 0, 0, 0});
                    result_->steps_[loop].next = here();
                    emit(child);
                    add({pattern::op::jump, loop, 0, 0});
                    result_->steps_[loop].other = here();
                    return;
                }
                // Each optional copy: split copy, end.
                std::vector<std::uint32_t> splits;
                // "a{1,3}" becomes 0 a, 1 split(2, 5), 2 a, 3 split(4, 5), 4 a, 5 accept. Each
                // split leaves to the common end, since skipping one copy skips the rest.
                for (std::size_t i = n.min; i < n.max; ++i) {
                    const std::uint32_t split = add({pattern::op::split, 0, 0, 0});
                    result_->steps_[split].next = here();
                    splits.push_back(split);
                    emit(child);
                }
                for (const std::uint32_t split : splits) result_->steps_[split].other = here();
                return;
            }
        }
    }

    // The byte steps that an attempt starting inside a line reaches before it
    // takes a byte, in the order the simulation reaches them (the first way of
    // a split first), listed for each byte that they take.
    void entry_table() {
        // A larger table is given up, and search() then follows the steps from 0 at each start.
        constexpr std::size_t max_entries = 1 << 16;
        std::vector<bool> seen(result_->steps_.size(), false);
        std::vector<std::uint32_t> stack{0};
        std::vector<std::uint32_t> reached;
        while (!stack.empty()) {
            const std::uint32_t pc = stack.back();
            stack.pop_back();
            if (seen[pc]) continue;
            seen[pc] = true;
            const pattern::step& s = result_->steps_[pc];
            switch (s.what) {
                case pattern::op::jump:
                    stack.push_back(s.next);
                    break;
                case pattern::op::split:
                    // Pushed first so that `next` is popped first, which keeps the same order as
                    // follow().
                    stack.push_back(s.other);
                    stack.push_back(s.next);
                    break;
                case pattern::op::bytes:
                    reached.push_back(pc);
                    break;
                case pattern::op::accept:
                    return;  // matches empty text: no table
                case pattern::op::line_start:
                case pattern::op::line_end:
                    break;  // neither holds inside a line
            }
        }
        // Byte c owns entries offsets[c] up to but not including offsets[c + 1]; the 257th value
        // closes the range of byte 255.
        std::vector<std::uint32_t> offsets(257, 0);
        std::vector<std::uint32_t> entries;
        for (unsigned c = 0; c < 256; ++c) {
            offsets[c] = static_cast<std::uint32_t>(entries.size());
            for (const std::uint32_t pc : reached) {
                if (result_->sets_[result_->steps_[pc].set].test(c)) entries.push_back(pc);
            }
            if (entries.size() > max_entries) return;
        }
        offsets[256] = static_cast<std::uint32_t>(entries.size());
        // Stored only when complete. After an early return both vectors stay as they were, and
        // search() takes empty entries as having no table.
        result_->entry_offsets_ = std::move(offsets);
        result_->entries_ = std::move(entries);
    }

    std::string_view text_;
    // The next byte to read.
    std::size_t at_ = 0;
    std::vector<node> nodes_;
    // The first error met; once set, parsing unwinds.
    std::optional<pattern_error> error_;
    pattern* result_ = nullptr;
};

compiled_pattern pattern::compile(std::string_view text) {
    return pattern_compiler(text).run();
}

// Keeps a pointer to the pattern, which must outlive the searcher. A list holds each step at most
// once, so the step count is enough room for every buffer.
pattern_searcher::pattern_searcher(const pattern& p, std::size_t work_limit)
    : pattern_(&p), limit_(work_limit), dead_(p.steps_.size()), run_(p.steps_.size()) {
    for (thread_list* list : {&lists_[0], &lists_[1]}) {
        list->slot.assign(p.steps_.size(), 0);
        list->pcs.reserve(p.steps_.size());
        list->starts.reserve(p.steps_.size());
    }
    stack_.reserve(p.steps_.size());
    touched_.reserve(p.steps_.size());
}

// Keeps a view, so the text must stay alive through the searches. Raising the stamp makes the dead
// ranges of earlier lines stale without clearing them. The work count is not reset here.
void pattern_searcher::start(std::string_view line) {
    line_ = line;
    ++line_stamp_;
    learnt_ = false;
}

// Follows the steps that take no byte from `first`, adding each step reached
// at position `at` once; an explicit stack, never recursion. A byte step known
// to lead nowhere from `at` is left out. Each step added is a step of work.
void pattern_searcher::follow(thread_list& list, std::uint32_t first, std::size_t start,
                              std::size_t at) {
    const std::vector<pattern::step>& steps = pattern_->steps_;
    stack_.push_back(first);
    while (!stack_.empty()) {
        std::uint32_t pc = stack_.back();
        stack_.pop_back();
        // Goes on along the first way of each split, the second one stacked.
        while (true) {
            // The first thread to reach a step keeps it. Threads with earlier starts are followed
            // first, so this favours the leftmost match, and it also ends empty loops.
            if (list.has(pc)) break;
            const pattern::step& s = steps[pc];
            // Tested before the step is added, so a dead end costs no work.
            if (s.what == pattern::op::bytes && learnt_ && dead(pc, at)) break;
            ++work_;
            list.slot[pc] = static_cast<std::uint32_t>(list.pcs.size());
            list.pcs.push_back(pc);
            list.starts.push_back(start);
            if (s.what == pattern::op::jump) {
                pc = s.next;
            } else if (s.what == pattern::op::split) {
                stack_.push_back(s.other);
                pc = s.next;
            } else if ((s.what == pattern::op::line_start && at == 0) ||
                       (s.what == pattern::op::line_end && at == line_.size())) {
                // The anchor holds, so the thread goes on without taking a byte. Position 0 is the
                // line's start even when a search begins further on.
                pc = pc + 1;
            } else {
                // Byte and accept steps wait here for search(). An anchor that does not hold stays
                // in the list too, and search() passes over it.
                break;
            }
        }
    }
}

// The byte step `pc`, taken at `at` by a thread of the best match's attempt
// while the search looks past that match: its runs of positions in a row.
void pattern_searcher::record(std::uint32_t pc, std::size_t at) {
    span& run = run_[pc];
    // Positions 4, 5 and 6 grow one run [4, 6]; a later visit at 9 replaces it with [9, 9].
    // Forgetting the older run loses only a saving.
    if (run.stamp == run_stamp_ && run.hi + 1 == at) {
        run.hi = at;
        return;
    }
    // Listed on its first visit in this search only, so learn() sees each step once.
    if (run.stamp != run_stamp_) touched_.push_back(pc);
    run = span{at, at, run_stamp_};
}

// At the end of a search whose match ends at `end`: every byte step that the
// match's attempt took after `end` leads to no match from there (one would have
// made the match longer), and no search of this line needs to follow it again.
// (A later attempt, recorded while its match was the best, was followed to no
// position after the end of an earlier attempt's match that replaced it.)
void pattern_searcher::learn(std::size_t end) {
    for (const std::uint32_t pc : touched_) {
        const span& run = run_[pc];
        // Cuts off what lies up to the match's end: a run [3, 9] with end 5 leaves [6, 9].
        const std::size_t lo = std::max(run.lo, end + 1);
        if (lo > run.hi) continue;
        learnt_ = true;
        span& known = dead_[pc];
        // Joins ranges that overlap or touch, so [6, 9] and [10, 12] become [6, 12].
        if (known.stamp == line_stamp_ && lo <= known.hi + 1 && known.lo <= run.hi + 1) {
            known.lo = std::min(known.lo, lo);
            known.hi = std::max(known.hi, run.hi);
        } else if (known.stamp != line_stamp_ || run.hi > known.hi) {
            // One range is kept per step. Of two separate ones the one reaching further right
            // stays, and a range from another line is replaced.
            known = span{lo, run.hi, line_stamp_};
        }
    }
    touched_.clear();
    ++run_stamp_;
}

std::optional<pattern_match> pattern_searcher::search(std::size_t from) {
    const std::vector<pattern::step>& steps = pattern_->steps_;
    const std::vector<std::bitset<256>>& sets = pattern_->sets_;
    const std::vector<std::uint32_t>& offsets = pattern_->entry_offsets_;
    // Also false when no first byte can be taken inside a line, as for "^a".
    const bool table = !pattern_->entries_.empty();
    const std::string_view text = line_;
    thread_list* current = &lists_[0];
    thread_list* next = &lists_[1];
    bool found = false;  // the best match so far: [best_start, best_end)
    std::size_t best_start = 0;
    std::size_t best_end = 0;
    // Slots keep old positions, so a slot alone does not prove that its step is in the list.
    current->pcs.clear();
    current->starts.clear();
    // A search that threw may have left runs behind; the new stamp and the cleared list drop them.
    ++run_stamp_;
    touched_.clear();

    // Runs once at the end of the line too, where a last accept or '$' is seen. A `from` beyond
    // the end finds nothing.
    for (std::size_t at = from; at <= text.size(); ++at) {
        ++positions_;
        ++work_;
        // New attempts start here until a match is found; they come after the
        // older ones, so that a step already reached keeps its earlier start.
        // Inside the line the table gives where an attempt's first byte leads.
        bool inside = table && at > 0 && at < text.size();
        if (inside && !found && current->pcs.empty()) {
            // Nothing alive: the bytes that start no attempt are passed over.
            const std::size_t first = at;
            while (at < text.size()) {
                const auto c = static_cast<unsigned char>(text[at]);
                // An empty range of entries means no attempt can begin with this byte.
                if (offsets[c] != offsets[c + 1u]) break;
                ++at;
            }
            positions_ += at - first;
            work_ += at - first;
            // If the skipping reached the end, the attempt there has to start from step 0, as '$'
            // may hold.
            inside = at < text.size();
        }
        if (!found && !inside) follow(*current, 0, at, at);
        // With no thread alive, a match found is final; otherwise the next position is tried.
        if (current->pcs.empty() && (found || !inside)) {
            if (found) break;
            continue;
        }
        next->pcs.clear();
        next->starts.clear();
        for (std::size_t i = 0; i < current->pcs.size(); ++i) {
            const std::size_t start = current->starts[i];
            // An attempt that starts after the best match's start can no longer win.
            if (found && start > best_start) continue;
            const std::uint32_t pc = current->pcs[i];
            const pattern::step& s = steps[pc];
            if (s.what == pattern::op::accept) {
                // An earlier start wins even when it ends later: for "abcd|bc" on "abcd", [1, 3)
                // is found first and [0, 4) replaces it. With the same start, a later end wins.
                if (!found || start < best_start || at > best_end) {
                    found = true;
                    best_start = start;
                    best_end = at;
                }
                continue;
            }
            if (s.what != pattern::op::bytes) continue;
            // Noted whether or not the byte fits, because a failed try is a dead end as well.
            if (found && start == best_start) record(pc, at);
            if (at < text.size() && sets[s.set].test(static_cast<unsigned char>(text[at]))) {
                follow(*next, pc + 1, start, at + 1);
            }
        }
        if (!found && inside) {
            const auto c = static_cast<unsigned char>(text[at]);
            // The first byte is taken here, so the threads begin behind their byte steps with `at`
            // as start. Coming after the older threads, they cannot displace them.
            for (std::uint32_t e = offsets[c]; e < offsets[c + 1u]; ++e) {
                ++work_;
                follow(*next, pattern_->entries_[e] + 1, at, at + 1);
            }
        }
        std::swap(current, next);
        // Tested once per position, so the count can pass the limit by one position's work before
        // this throws.
        if (work_ > limit_) {
            throw pattern_work_exceeded("the search took more than " + std::to_string(limit_) +
                                        " steps");
        }
        if (found && current->pcs.empty()) break;
    }
    if (!found) return std::nullopt;
    // Reached only with a match; without one no runs were recorded.
    learn(best_end);
    return pattern_match{best_start, best_end};
}

std::optional<pattern_match> pattern::search(std::string_view text, std::size_t from) const {
    // A new searcher for each call, so nothing learnt carries over. Repeated searches of one line
    // do less work with a single pattern_searcher.
    pattern_searcher searcher(*this);
    searcher.start(text);
    return searcher.search(from);
}

// One search is enough: if the whole text matches, the leftmost start is 0 and the longest end is
// the text's end.
bool pattern::matches(std::string_view text) const {
    const std::optional<pattern_match> found = search(text, 0);
    return found && found->start == 0 && found->end == text.size();
}

}  // namespace golden
