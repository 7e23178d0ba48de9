/*
 * Expands a parameterised terminfo string, such as the one that sets a colour, into the bytes to
 * send. The parser turns the text into a flat list of operations, resolve_jumps fills in where the
 * conditional ones continue, and expand runs the list on a small stack machine. Malformed codes
 * and oversized fields throw expansion_error during parsing, before any operation has run. While
 * running, arithmetic wraps at 32 bits and popping an empty stack gives 0 rather than an error.
 */
#include "terminal/parameters.hpp"

#include <cstdio>
#include <optional>
#include <vector>

namespace runner::terminal {

namespace {

// Widths and precisions beyond this are refused: a description could otherwise
// ask for gigabytes of padding.
constexpr unsigned max_field = 1000;

// if_ and end_if do nothing when run; they stay in the list because resolve_jumps needs them to
// pair up the conditionals.
enum class op_kind {
    literal,     // text copied as it stands
    print,       // %d %o %x %X %s with optional flags, width and precision
    character,   // %c
    push_param,  // %p1..%p9
    set_var,     // %P
    get_var,     // %g
    push_const,  // %'c' and %{n}
    length,      // %l
    binary,      // %+ %- %* %/ %m %& %| %^ %= %> %< %A %O
    unary,       // %! %~
    increment,   // %i
    if_,         // %?
    then_,       // %t
    else_,       // %e
    end_if,      // %;
};

struct field_format {
    bool left = false;   // -
    bool plus = false;   // +
    bool alt = false;    // #
    bool space = false;  // blank
    bool zero = false;   // leading 0 of the width
    unsigned width = 0;
    // Unset differs from 0: for the value 0, "%.0d" prints nothing while "%d" prints 0.
    std::optional<unsigned> precision;
    char conversion = 'd';
};

struct op {
    op_kind kind = op_kind::literal;
    std::string text;        // literal
    field_format field;      // print
    char code = 0;           // operator, or variable letter
    std::int32_t value = 0;  // parameter index, constant
    // An index into the operation list; it may equal the list's size, which ends the run.
    std::size_t jump = 0;    // then_/else_: where execution goes on
};

op make_op(op_kind kind, char code = 0, std::int32_t value = 0) {
    op o;
    o.kind = kind;
    o.code = code;
    o.value = value;
    return o;
}

op make_literal(std::string text) {
    op o;
    o.text = std::move(text);
    return o;
}

// Reads the capability once from left to right. pos_ is the next unread character and also the
// offset named in error messages. The text is only viewed, so it must outlive the parser.
class parser {
  public:
    explicit parser(std::string_view text) : text_(text) {}

    std::vector<op> parse() {
        std::vector<op> ops;
        while (pos_ < text_.size()) {
            const std::size_t percent = text_.find('%', pos_);
            // Plain text up to the next % becomes one literal; the two are equal only when a code
            // starts right here.
            if (percent != pos_) {
                const std::size_t end = percent == std::string_view::npos ? text_.size() : percent;
                ops.push_back(make_literal(std::string(text_.substr(pos_, end - pos_))));
                pos_ = end;
                continue;
            }
            ++pos_;
            // Some descriptions end in a lone '%'; the terminal libraries have
            // always let it stand for nothing.
            if (pos_ == text_.size()) break;
            ops.push_back(parse_code());
        }
        return ops;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw expansion_error(what + " at offset " + std::to_string(pos_));
    }

    char next() {
        if (pos_ >= text_.size()) fail("incomplete % code");
        return text_[pos_++];
    }

    // Gives 0 when no digit is there, so an absent width and a precision written as a bare dot
    // both count as 0. Checking after each digit keeps n at or below 10009, far from overflow.
    unsigned number() {
        unsigned n = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            n = n * 10 + static_cast<unsigned>(text_[pos_++] - '0');
            if (n > max_field) fail("field width or precision too large");
        }
        return n;
    }

    op parse_print(bool colon) {
        field_format field;
        // Without the colon only '#' and blank can be flags: "%-" and "%+" are operators.
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '#') {
                field.alt = true;
            } else if (c == ' ') {
                field.space = true;
            } else if (colon && c == '-') {
                field.left = true;
            } else if (colon && c == '+') {
                field.plus = true;
            } else {
                break;
            }
            ++pos_;
        }
        // Leading zeros are a flag and not part of the width: "%03d" sets zero and gives width 3.
        while (pos_ < text_.size() && text_[pos_] == '0') {
            field.zero = true;
            ++pos_;
        }
        field.width = number();
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            field.precision = number();
        }
        const char conversion = next();
        if (conversion != 'd' && conversion != 'o' && conversion != 'x' && conversion != 'X' &&
            conversion != 's') {
            fail(std::string("unknown conversion '") + conversion + "'");
        }
        field.conversion = conversion;
        op o = make_op(op_kind::print);
        o.field = field;
        return o;
    }

    op parse_code() {
        const char c = next();
        switch (c) {
            case '%':
                return make_literal("%");
            case 'c':
                return make_op(op_kind::character);
            case 'd':
            case 'o':
            case 'x':
            case 'X':
            case 's':
            case '#':
            case ' ':
            case '.':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                // The character is put back because it already belongs to the flags, width,
                // precision or conversion that parse_print reads.
                --pos_;
                return parse_print(false);
            case ':':
                return parse_print(true);
            case 'p': {
                const char digit = next();
                if (digit < '1' || digit > '9') fail("parameter number must be 1 to 9");
                // Stored counting from 0, so %p1 reads params[0].
                return make_op(op_kind::push_param, 0, digit - '1');
            }
            case 'P':
            case 'g': {
                const char name = next();
                const bool lower = name >= 'a' && name <= 'z';
                const bool upper = name >= 'A' && name <= 'Z';
                if (!lower && !upper) fail("variable name must be a letter");
                return make_op(c == 'P' ? op_kind::set_var : op_kind::get_var, name);
            }
            case '\'': {
                const char value = next();
                // Whatever stands between the quotes is taken as it is, even a percent sign or a
                // quote: %'%' pushes 37 and %''' pushes 39.
                if (next() != '\'') fail("unterminated character constant");
                return make_op(op_kind::push_const, 0, static_cast<unsigned char>(value));
            }
            case '{': {
                // Unsigned arithmetic wraps for a constant beyond 32 bits, where signed overflow
                // would be undefined: 4294967297 becomes 1.
                std::uint32_t value = 0;
                bool any = false;
                while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
                    value = value * 10u + static_cast<std::uint32_t>(text_[pos_++] - '0');
                    any = true;
                }
                if (!any || next() != '}') fail("malformed integer constant");
                return make_op(op_kind::push_const, 0, static_cast<std::int32_t>(value));
            }
            case 'l':
                return make_op(op_kind::length);
            case '+':
            case '-':
            case '*':
            case '/':
            case 'm':
            case '&':
            case '|':
            case '^':
            case '=':
            case '>':
            case '<':
            case 'A':
            case 'O':
                return make_op(op_kind::binary, c);
            case '!':
            case '~':
                return make_op(op_kind::unary, c);
            case 'i':
                return make_op(op_kind::increment);
            case '?':
                return make_op(op_kind::if_);
            case 't':
                return make_op(op_kind::then_);
            case 'e':
                return make_op(op_kind::else_);
            case ';':
                return make_op(op_kind::end_if);
            default:
                // Stepping back makes the reported offset that of the unknown character.
                --pos_;
                fail(std::string("unknown code '%") + c + "'");
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Where a false %t goes: just past the next %e or %; of its own conditional.
// Where a reached %e goes: just past the %; of its own conditional. Unclosed
// conditionals run to the end of the string.
void resolve_jumps(std::vector<op>& ops) {
    // The %t and %e operations of one open conditional that still wait for their target.
    struct frame {
        std::vector<std::size_t> thens;
        std::vector<std::size_t> elses;
    };
    // The first frame stands for text outside any %? and is never popped, so back() is valid even
    // after a stray %t, %e or %;.
    std::vector<frame> frames(1);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        frame& top = frames.back();
        switch (ops[i].kind) {
            case op_kind::if_:
                frames.emplace_back();
                break;
            case op_kind::then_:
                top.thens.push_back(i);
                break;
            case op_kind::else_:
                // A false condition continues behind the %e, where an else-if chain may test its
                // next condition. In "%?%p1%t1%e2%;" the operations are numbered 0 to 6: the %t at
                // 2 gets target 5, and the %e at 4 later gets 7, the end of the list.
                for (std::size_t t : top.thens) ops[t].jump = i + 1;
                top.thens.clear();
                top.elses.push_back(i);
                break;
            case op_kind::end_if:
                for (std::size_t t : top.thens) ops[t].jump = i + 1;
                // Every %e of a chain gets the same target, so once one branch has run the
                // remaining ones are skipped.
                for (std::size_t e : top.elses) ops[e].jump = i + 1;
                top.thens.clear();
                top.elses.clear();
                if (frames.size() > 1) frames.pop_back();
                break;
            default:
                break;
        }
    }
    for (const frame& f : frames) {
        for (std::size_t t : f.thens) ops[t].jump = ops.size();
        for (std::size_t e : f.elses) ops[e].jump = ops.size();
    }
}

// Keeps the low 32 bits. Division relies on it for INT32_MIN / -1, which is 2147483648 in 64 bits
// and comes back as INT32_MIN.
std::int32_t wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

std::int32_t apply_binary(char code, std::int32_t a, std::int32_t b) {
    // Addition, subtraction and multiplication use these unsigned copies, because unsigned
    // overflow wraps while signed overflow is undefined.
    const std::uint32_t ua = static_cast<std::uint32_t>(a);
    const std::uint32_t ub = static_cast<std::uint32_t>(b);
    switch (code) {
        case '+':
            return static_cast<std::int32_t>(ua + ub);
        case '-':
            return static_cast<std::int32_t>(ua - ub);
        case '*':
            return static_cast<std::int32_t>(ua * ub);
        case '/':
            // A zero divisor gives 0 here and for the remainder, so a description cannot stop the
            // program with a division by zero.
            return b == 0 ? 0 : wrap(static_cast<std::int64_t>(a) / b);
        case 'm':
            return b == 0 ? 0 : wrap(static_cast<std::int64_t>(a) % b);
        case '&':
            return static_cast<std::int32_t>(ua & ub);
        case '|':
            return static_cast<std::int32_t>(ua | ub);
        case '^':
            return static_cast<std::int32_t>(ua ^ ub);
        case '=':
            // Comparisons and logical operators give 1 or 0, which a later %t can test.
            return a == b;
        case '>':
            return a > b;
        case '<':
            return a < b;
        case 'A':
            return a != 0 && b != 0;
        default:  // 'O'
            return a != 0 || b != 0;
    }
}

// Builds a printf format from the parsed field and leaves the layout to snprintf: zero set, width
// 3 and conversion d make "%03d", which prints 7 as 007.
std::string render(const field_format& field, std::int32_t value) {
    // The flags that the conversion does not define are left out, as a C
    // library would ignore them.
    std::string fmt = "%";
    const bool text = field.conversion == 's';
    const bool is_signed = field.conversion == 'd';
    if (field.left) fmt += '-';
    if (field.plus && is_signed) fmt += '+';
    if (field.space && is_signed) fmt += ' ';
    if (field.alt && !is_signed && !text) fmt += '#';
    if (field.zero && !text) fmt += '0';
    if (field.width > 0) fmt += std::to_string(field.width);
    if (field.precision) fmt += '.' + std::to_string(*field.precision);
    fmt += field.conversion;

    // Values are numbers, so %s is given the decimal text; a precision then cuts that text, as it
    // does for any string.
    const std::string decimal = std::to_string(value);
    // The 32 spare characters hold sign, prefix, digits and NUL; the longest form of a 32-bit
    // value, octal, has 11 digits.
    std::string out(field.width + (field.precision ? *field.precision : 0) + 32, '\0');
    int n = 0;
    if (text) {
        n = std::snprintf(out.data(), out.size(), fmt.c_str(), decimal.c_str());
    } else if (is_signed) {
        n = std::snprintf(out.data(), out.size(), fmt.c_str(), static_cast<int>(value));
    } else {
        n = std::snprintf(out.data(), out.size(), fmt.c_str(), static_cast<unsigned>(value));
    }
    // snprintf returns the length it needed without the NUL, so a result equal to the buffer size
    // would already have been cut.
    if (n < 0 || static_cast<std::size_t>(n) >= out.size()) {
        throw expansion_error("formatting failed");
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

std::string expand(std::string_view capability, std::span<const std::int32_t> parameters,
                   static_variables& statics) {
    std::vector<op> ops = parser(capability).parse();
    resolve_jumps(ops);

    // Missing parameters count as 0, and those after the ninth are ignored.
    std::array<std::int32_t, 9> params{};
    for (std::size_t i = 0; i < params.size() && i < parameters.size(); ++i) {
        params[i] = parameters[i];
    }
    // Lower-case variables start at 0 and last for this one expansion; upper-case ones live in
    // statics and keep their values for later calls that pass the same object.
    std::array<std::int32_t, 26> dynamic{};
    std::vector<std::int32_t> stack;
    auto pop = [&stack]() -> std::int32_t {
        if (stack.empty()) return 0;
        const std::int32_t v = stack.back();
        stack.pop_back();
        return v;
    };

    std::string out;
    std::size_t pc = 0;
    while (pc < ops.size()) {
        // pc already points at the next operation, so a jump only has to overwrite it.
        const op& o = ops[pc++];
        switch (o.kind) {
            case op_kind::literal:
                out += o.text;
                break;
            case op_kind::print:
                out += render(o.field, pop());
                break;
            case op_kind::character:
                // Only the low 8 bits are written: 321 gives the byte 65.
                out += static_cast<char>(static_cast<unsigned char>(pop()));
                break;
            case op_kind::push_param:
                stack.push_back(params[static_cast<std::size_t>(o.value)]);
                break;
            case op_kind::set_var:
            case op_kind::get_var: {
                const bool upper = o.code >= 'A' && o.code <= 'Z';
                std::int32_t& slot = upper ? statics.values[static_cast<std::size_t>(o.code - 'A')]
                                           : dynamic[static_cast<std::size_t>(o.code - 'a')];
                if (o.kind == op_kind::set_var) {
                    slot = pop();
                } else {
                    stack.push_back(slot);
                }
                break;
            }
            case op_kind::push_const:
                stack.push_back(o.value);
                break;
            case op_kind::length:
                // Our parameters are numbers; as text they are their decimal form.
                stack.push_back(static_cast<std::int32_t>(std::to_string(pop()).size()));
                break;
            case op_kind::binary: {
                // The right operand was pushed last and comes off first: %p1%p2%- is the first
                // parameter minus the second.
                const std::int32_t b = pop();
                const std::int32_t a = pop();
                stack.push_back(apply_binary(o.code, a, b));
                break;
            }
            case op_kind::unary: {
                const std::int32_t a = pop();
                stack.push_back(o.code == '!' ? (a == 0) : static_cast<std::int32_t>(~a));
                break;
            }
            case op_kind::increment:
                // Changes the parameters themselves, so only later pushes see it: with 4 and 9,
                // "%i%p1%p2" pushes 5 and 10. It serves terminals that count rows and columns from
                // 1.
                params[0] = apply_binary('+', params[0], 1);
                params[1] = apply_binary('+', params[1], 1);
                break;
            case op_kind::then_:
                // The condition is consumed either way; a non-zero one simply runs on into the
                // branch.
                if (pop() == 0) pc = o.jump;
                break;
            case op_kind::else_:
                // Running into %e means that the branch before it has just finished, so the rest
                // of the conditional is skipped.
                pc = o.jump;
                break;
            case op_kind::if_:
            case op_kind::end_if:
                break;
        }
    }
    return out;
}

}  // namespace runner::terminal
