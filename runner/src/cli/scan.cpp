/*
 * Splits the command line, in one pass from left to right, into option occurrences filed by option
 * id and free arguments. An option argument is first resolved to table rows and only then given
 * its values, so an unknown letter anywhere in a group is reported before a missing or unwanted
 * value. The scan stops at its first error but accepts repeats, which repetition_problem looks for
 * in the finished result.
 */
#include "cli/scan.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "common/utf8.hpp"

namespace runner::cli {

namespace {

const option_row* find_short(std::string_view letter) {
    for (const auto& row : option_table()) {
        if (!row.short_name.empty() && row.short_name == letter) return &row;
    }
    return nullptr;
}

const option_row* find_long(std::string_view name) {
    for (const auto& row : option_table()) {
        // The emptiness check matters for an argument such as "--=x", whose name is empty: it must
        // not match a row that has no long name.
        if (!row.long_name.empty() && row.long_name == name) return &row;
    }
    return nullptr;
}

// One character: one UTF-8 sequence (an ill-formed one counts as one character
// too, as far as its maximal subpart goes).
bool is_one_character(std::string_view text) {
    return !text.empty() && common::decode_utf8(text, 0).length == text.size();
}

scan_error unrecognized(std::string_view name) {
    return {"Unrecognized option: '" + std::string(name) + "'"};
}

// One option occurrence: its row and its name as written, for messages.
struct written_option {
    const option_row* row;
    std::string_view name;
};

}  // namespace

std::vector<std::string> scanned_arguments::values(option_id id) const {
    std::vector<std::string> result;
    for (const auto& value : occurrences(id)) {
        // Occurrences without a value are skipped, so the result can be shorter than the list of
        // occurrences.
        if (value) result.push_back(*value);
    }
    return result;
}

std::variant<scanned_arguments, scan_error> scan(const std::vector<std::string>& args) {
    scanned_arguments scanned;
    std::size_t next = 1;
    while (next < args.size()) {
        const std::string_view argument = args[next++];
        // An empty argument and a lone "-" are free arguments; the size test also keeps front()
        // off an empty string.
        if (argument.size() <= 1 || argument.front() != '-') {
            scanned.free.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            // next is already past the "--", so everything after it is free, even what starts with
            // a dash.
            scanned.free.insert(scanned.free.end(),
                                args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
            break;
        }

        std::vector<written_option> options;
        std::optional<std::string_view> inline_value;
        if (argument.starts_with("--")) {
            std::string_view name = argument.substr(2);
            // Only the first equals sign splits: "--name=a=b" gives "a=b", and "--name=" gives an
            // empty value, which still counts as given.
            if (const auto equals = name.find('='); equals != std::string_view::npos) {
                inline_value = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
            // A one-character long name is the short option with that letter.
            const option_row* row = is_one_character(name) ? find_short(name) : find_long(name);
            if (row == nullptr) return unrecognized(name);
            options.push_back({row, name});
        } else {
            std::string_view rest = argument.substr(1);
            while (!rest.empty()) {
                const std::string_view letter = rest.substr(0, common::decode_utf8(rest, 0).length);
                rest.remove_prefix(letter.size());
                const option_row* row = find_short(letter);
                if (row == nullptr) return unrecognized(letter);
                options.push_back({row, letter});
                // The rest of the group is the value of a letter that takes one.
                if (row->takes_value() && !rest.empty()) {
                    // For a letter x that takes a value, "-x5" gives "5" and "-x=5" gives "=5":
                    // the equals sign is not dropped here.
                    inline_value = rest;
                    break;
                }
            }
        }

        for (std::size_t i = 0; i < options.size(); ++i) {
            const auto& [row, name] = options[i];
            auto& occurrences = scanned.given[static_cast<std::size_t>(row->id)];
            // An inline value belongs to the last option, since collecting a group stops at the
            // letter that takes the rest; the options before it are flags.
            const bool last = i + 1 == options.size();
            if (!row->takes_value()) {
                if (last && inline_value) {
                    return scan_error{"Option '" + std::string(name) +
                                      "' does not take an argument"};
                }
                // An empty optional records the flag, so that present() and the repetition check
                // can count it.
                occurrences.emplace_back();
            } else if (last && inline_value) {
                occurrences.emplace_back(std::string(*inline_value));
            } else if (next < args.size()) {
                // The following argument is taken as it stands, even "--" or one that looks like
                // an option, and is not scanned again.
                occurrences.emplace_back(args[next++]);
            } else {
                return scan_error{"Argument to option '" + std::string(name) + "' missing"};
            }
        }
    }
    return scanned;
}

std::optional<scan_error> repetition_problem(const scanned_arguments& scanned) {
    for (const auto& row : option_table()) {
        if (!row.repeatable && scanned.occurrences(row.id).size() > 1) {
            return scan_error{"Option '" + std::string(row.name()) + "' given more than once"};
        }
    }
    return std::nullopt;
}

}  // namespace runner::cli
