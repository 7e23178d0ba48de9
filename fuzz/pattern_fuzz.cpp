// The redaction patterns, fed "pattern\0text": compiling never crashes and
// gives a pattern or an error; a compiled pattern's searches, one after
// another through the text as a redaction makes them, agree with a
// reference written the other way round, which parses the pattern on its own
// and computes, for each piece of it, the set of every place it can end at
// from a given start (no simulation of steps at all).
#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_support.hpp"
#include "golden/pattern.hpp"

namespace {

// Checks the pattern searcher against a slow reference on the same pattern and text. The parser
// turns the pattern into a tree of ref_node, and ends() walks that tree to give the end positions
// reachable from one start, an empty set meaning no match there. The entry point then takes the
// first start that has an end, pairs it with its largest end, and expects the searcher to report
// the same pair, search after search. Inputs that do not compile, or are too long for the sets,
// leave before the reference runs.
struct ref_node {
    // The kind decides which other fields count: `set` for bytes, `parts` for sequence, either and
    // repeat. sequence() relies on the default given here and never sets the kind itself.
    enum class kind { bytes, start, end, sequence, either, repeat } what = kind::sequence;
    std::bitset<256> set;
    // Owned children; a repeat has exactly one, while a sequence may have none and then matches
    // the empty string.
    std::vector<std::unique_ptr<ref_node>> parts;
    std::size_t min = 0;
    // Ignored when `unbounded` is true, so `*` and `+` can leave it at 1.
    std::size_t max = 0;
    bool unbounded = false;
};

// A parser of the documented syntax; nullopt for anything it does not accept.
class ref_parser {
  public:
    explicit ref_parser(std::string_view text) : text_(text) {}

    // The whole pattern must be consumed: either() also stops at a `)` with no opening partner, so
    // `a)` leaves at_ at 1 of 2 and is refused here.
    std::unique_ptr<ref_node> parse() {
        auto root = either();
        if (!root || at_ != text_.size()) return nullptr;
        return root;
    }

  private:
    bool more() const { return at_ < text_.size(); }
    char peek() const { return text_[at_]; }

    // Parses alternatives up to the end of the pattern or a `)`, which is left for the caller. An
    // alternative may be empty: `a|` gives two parts, the second an empty sequence.
    std::unique_ptr<ref_node> either() {
        auto node = std::make_unique<ref_node>();
        node->what = ref_node::kind::either;
        while (true) {
            auto part = sequence();
            if (!part) return nullptr;
            node->parts.push_back(std::move(part));
            if (!more() || peek() != '|') return node;
            ++at_;
        }
    }

    std::unique_ptr<ref_node> sequence() {
        auto node = std::make_unique<ref_node>();
        while (more() && peek() != '|' && peek() != ')') {
            auto part = atom();
            if (!part) return nullptr;
            if (more() && (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')) {
                // A bare anchor cannot be repeated, so `^*` is refused. `(^)*` passes, because a
                // group comes back from atom() as an either node.
                if (part->what == ref_node::kind::start || part->what == ref_node::kind::end) {
                    return nullptr;
                }
                auto repeat = std::make_unique<ref_node>();
                repeat->what = ref_node::kind::repeat;
                const char q = text_[at_++];
                if (q == '{') {
                    if (!number(repeat->min)) return nullptr;
                    // Without a comma the count is exact: `{3}` gives min 3 and max 3.
                    repeat->max = repeat->min;
                    if (more() && peek() == ',') {
                        ++at_;
                        repeat->unbounded = !number(repeat->max);
                    }
                    if (!more() || peek() != '}') return nullptr;
                    ++at_;
                    // Refuses a reversed range such as `{3,2}`. It also guarantees that a bounded
                    // repeat has max at or above min, which ends() uses when it counts rounds.
                    if (!repeat->unbounded && repeat->max < repeat->min) return nullptr;
                } else {
                    repeat->min = q == '+' ? 1 : 0;
                    repeat->max = 1;
                    repeat->unbounded = q != '?';
                }
                repeat->parts.push_back(std::move(part));
                part = std::move(repeat);
                // Quantifiers do not stack: `a**`, `a+?` and `a{2}{3}` are refused, while `(a*)*`
                // is accepted because the group is an atom of its own.
                if (more() && (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')) {
                    return nullptr;
                }
            }
            node->parts.push_back(std::move(part));
        }
        return node;
    }

    // Reads a run of decimal digits and returns false when there are none or the value is above
    // 100. With no digits at_ stays where it was.
    bool number(std::size_t& value) {
        const std::size_t first = at_;
        value = 0;
        while (more() && peek() >= '0' && peek() <= '9') {
            // Capping at 101 keeps a long digit run from overflowing while still marking it as too
            // large: `999` goes 9, 99, then 101.
            value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(peek() - '0'), 101);
            ++at_;
        }
        return at_ > first && value <= 100;
    }

    // Both ends are included. The counter is wider than a byte, so a range up to 255 still ends.
    static std::bitset<256> range(unsigned a, unsigned b) {
        std::bitset<256> s;
        for (unsigned c = a; c <= b; ++c) s.set(c);
        return s;
    }

    // Called with the backslash already consumed, both inside and outside brackets. It returns a
    // set rather than one byte because `\d` and its like stand for many; nullopt means the escape
    // is refused, including a backslash at the end of the pattern.
    std::optional<std::bitset<256>> escape() {
        if (!more()) return std::nullopt;
        const auto c = static_cast<unsigned char>(text_[at_++]);
        const std::bitset<256> digit = range('0', '9');
        const std::bitset<256> word = range('a', 'z') | range('A', 'Z') | digit | range('_', '_');
        std::bitset<256> space;
        for (const unsigned char s : std::string_view(" \t\n\r\v\f")) space.set(s);
        switch (c) {
            case 'd':
                return digit;
            case 'D':
                return ~digit;
            case 'w':
                return word;
            case 'W':
                return ~word;
            case 's':
                return space;
            case 'S':
                return ~space;
            case 't':
                return range('\t', '\t');
            case 'n':
                return range('\n', '\n');
            case 'r':
                return range('\r', '\r');
            default:
                // Punctuation escapes to itself, so `\.` is a plain dot. Letters and digits
                // without a case above are refused, as are bytes from 0x80 up.
                if (std::isalnum(c) || c >= 0x80) return std::nullopt;
                return range(c, c);
        }
    }

    // Needs at least one byte left, since it reads before testing; the loop in sequence() ensures
    // that, and also keeps `|` and `)` from getting here.
    std::unique_ptr<ref_node> atom() {
        auto node = std::make_unique<ref_node>();
        node->what = ref_node::kind::bytes;
        const char c = text_[at_++];
        if (c == '(') {
            // Limits recursion: 32 nested groups parse, and the 33rd is refused. The depth falls
            // again after each group, so groups side by side do not add up.
            if (++depth_ > 32) return nullptr;
            auto inner = either();
            --depth_;
            if (!inner || !more() || peek() != ')') return nullptr;
            ++at_;
            return inner;
        }
        if (c == '*' || c == '+' || c == '?' || c == '{') return nullptr;
        if (c == '.') {
            // The dot takes all 256 byte values, line breaks and NUL included.
            node->set.set();
        } else if (c == '^') {
            node->what = ref_node::kind::start;
        } else if (c == '$') {
            node->what = ref_node::kind::end;
        } else if (c == '\\') {
            const auto set = escape();
            if (!set) return nullptr;
            node->set = *set;
        } else if (c == '[') {
            const bool negated = more() && peek() == '^';
            if (negated) ++at_;
            // A `]` in first place is a literal, also after `^`: `[]a]` holds `]` and `a`. An
            // empty class therefore cannot be written.
            bool first = true;
            while (true) {
                if (!more()) return nullptr;
                if (peek() == ']' && !first) break;
                first = false;
                std::bitset<256> item;
                if (peek() == '\\') {
                    ++at_;
                    const auto set = escape();
                    if (!set) return nullptr;
                    item = *set;
                } else {
                    item.set(static_cast<unsigned char>(text_[at_++]));
                }
                // A `-` makes a range only after a single byte and before something other than
                // `]`. In `[a-]` and `[\d-z]` it is therefore a literal; the bound on at_ + 1
                // keeps the look ahead inside the pattern.
                if (item.count() == 1 && at_ + 1 < text_.size() && peek() == '-' &&
                    text_[at_ + 1] != ']') {
                    ++at_;
                    std::bitset<256> upper;
                    if (peek() == '\\') {
                        ++at_;
                        const auto set = escape();
                        // The upper end must be one byte as well, so `[a-\d]` is refused while
                        // `[a-\]]` is a range.
                        if (!set || set->count() != 1) return nullptr;
                        upper = *set;
                    } else {
                        upper.set(static_cast<unsigned char>(text_[at_++]));
                    }
                    unsigned low = 0;
                    unsigned high = 0;
                    // Each set holds exactly one bit here, and this scan turns it back into a
                    // number so that the two ends can be compared.
                    for (unsigned b = 0; b < 256; ++b) {
                        if (item.test(b)) low = b;
                        if (upper.test(b)) high = b;
                    }
                    if (high < low) return nullptr;
                    item = range(low, high);
                }
                node->set |= item;
            }
            ++at_;
            // Flipping comes after all items are merged, so `[^a-c]` accepts the other 253 byte
            // values.
            if (negated) node->set.flip();
        } else {
            node->set.set(static_cast<unsigned char>(c));
        }
        return node;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t depth_ = 0;
};

// Every place `node` can end at when it starts at `start` in `text`.
std::set<std::size_t> ends(const ref_node& node, std::string_view text, std::size_t start) {
    std::set<std::size_t> out;
    switch (node.what) {
        case ref_node::kind::bytes:
            // A byte set consumes exactly one byte, so at the end of the text it has no end at
            // all.
            if (start < text.size() && node.set.test(static_cast<unsigned char>(text[start]))) {
                out.insert(start + 1);
            }
            return out;
        case ref_node::kind::start:
            // Compares with the start of the whole text, not with where a search began, so `^`
            // cannot match again in a later search.
            if (start == 0) out.insert(start);
            return out;
        case ref_node::kind::end:
            if (start == text.size()) out.insert(start);
            return out;
        case ref_node::kind::sequence: {
            // Each part starts from all the ends of the parts before it. For `a*a` on `aa`, the
            // set goes {0}, {0, 1, 2}, {1, 2}. With no parts the start itself is the only end.
            out.insert(start);
            for (const auto& part : node.parts) {
                std::set<std::size_t> next;
                for (const std::size_t at : out) {
                    const auto reached = ends(*part, text, at);
                    next.insert(reached.begin(), reached.end());
                }
                out = std::move(next);
            }
            return out;
        }
        case ref_node::kind::either:
            for (const auto& part : node.parts) {
                const auto reached = ends(*part, text, start);
                out.insert(reached.begin(), reached.end());
            }
            return out;
        case ref_node::kind::repeat: {
            std::set<std::size_t> current{start};
            // Rounds past min that consume nothing reach no new place, and the others take at
            // least one byte, so min plus the text length is enough for an unbounded repeat.
            const std::size_t rounds = node.unbounded ? node.min + text.size() + 1 : node.max;
            for (std::size_t round = 1; round <= rounds && !current.empty(); ++round) {
                // At this point `current` holds the places after round - 1 repetitions. For
                // `a{2,3}` on `aaaa` from 0, round 3 adds 2, and the set left after the loop adds
                // 3.
                if (round - 1 >= node.min) out.insert(current.begin(), current.end());
                std::set<std::size_t> next;
                for (const std::size_t at : current) {
                    const auto reached = ends(*node.parts.front(), text, at);
                    next.insert(reached.begin(), reached.end());
                }
                current = std::move(next);
            }
            if (rounds >= node.min) out.insert(current.begin(), current.end());
            if (node.min == 0) out.insert(start);
            return out;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    const std::size_t zero = input.find('\0');
    // The first NUL ends the pattern, so a pattern never contains one, while the text may hold
    // further NULs.
    const std::string_view source = input.substr(0, zero);
    // Without a NUL the text is empty. The test is needed because npos + 1 wraps to 0, which would
    // make the whole input the text.
    const std::string_view text =
        zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
    golden::compiled_pattern compiled = golden::pattern::compile(source);
    const auto* p = std::get_if<golden::pattern>(&compiled);
    // A refused pattern ends the run, so the reference is never asked whether it would refuse that
    // pattern too.
    if (p == nullptr) return 0;
    golden::pattern_searcher searcher(*p);
    searcher.start(text);
    const auto found = searcher.search(0);
    if (searcher.positions() > text.size() + 1) {
        fuzz::property_failed("one search looks at each byte once");
    }
    if (found && (found->start > found->end || found->end > text.size())) {
        fuzz::property_failed("a match lies within the text");
    }
    // The reference: small patterns on small texts, where its sets stay small.
    if (source.size() > 24 || text.size() > 24) return 0;
    const auto root = ref_parser(source).parse();
    if (!root) fuzz::property_failed("the reference parses what compiles", source);
    const auto reference = [&](std::size_t from) {
        std::optional<std::pair<std::size_t, std::size_t>> expected;
        // The start may equal text.size(), since an empty match or `$` can succeed there. The set
        // is ordered, so its last element is the longest match from that start.
        for (std::size_t start = from; start <= text.size() && !expected; ++start) {
            const auto reached = ends(*root, text, start);
            if (!reached.empty()) expected = std::make_pair(start, *reached.rbegin());
        }
        return expected;
    };
    // The first search, then each next one of the same searcher from the end
    // of the match before (what the searches before learnt changes nothing).
    std::optional<golden::pattern_match> match = found;
    for (std::size_t from = 0;;) {
        const std::optional<std::pair<std::size_t, std::size_t>> got =
            match ? std::optional(std::make_pair(match->start, match->end)) : std::nullopt;
        if (got != reference(from)) {
            fuzz::property_failed(from == 0 ? "search finds the leftmost longest match"
                                            : "a next search finds the leftmost longest match",
                                  source);
        }
        if (!match) break;
        // An empty match must still move on by one byte, or the loop would never end. For `a*` on
        // `ba` the matches are 0-0, 1-2 and 2-2, searched from 0, 1 and 2; the next start, 3, lies
        // past the text.
        from = std::max(match->end, match->start + 1);
        if (from > text.size()) break;
        match = searcher.search(from);
    }
    return 0;
}
