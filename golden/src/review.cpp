/*
 * Takes a person through pending golden changes one by one, showing a diff and asking whether to
 * keep each. review_changes prints a change, reads the answer through ask and calls the caller's
 * accept function for one that is taken; it writes no golden file itself. An "all" or "quit"
 * answer and an end signal decide how the remaining changes are handled without more questions.
 * terminal_buffer holds output back until the stream is flushed, which is why the prompt and the
 * closing summary flush.
 */
#include "golden/review.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "golden/diff.hpp"
#include "golden/platform.hpp"
#include "golden/scenario_checks.hpp"

namespace golden {

namespace {

constexpr const char* red = "\x1b[31m";
constexpr const char* green = "\x1b[32m";
constexpr const char* plain = "\x1b[0m";

// The diff with its removed and added lines coloured (the "---" and "+++"
// heads stay plain).
std::string coloured(const std::string& diff) {
    std::istringstream lines(diff);
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        const bool head = line.starts_with("--- ") || line.starts_with("+++ ");
        if (!head && line.starts_with("-")) {
            result += red + line + plain + "\n";
        } else if (!head && line.starts_with("+")) {
            result += green + line + plain + "\n";
        } else {
            result += line + "\n";
        }
    }
    return result;
}

// `ended`: the input ended without an answer (q, unless an end signal ended it).
enum class answer { accept, reject, accept_all, quit, ended };

answer ask(std::istream& in, std::ostream& out) {
    for (;;) {
        out << "accept this change? [y]es, [n]o, [a]ll remaining, [q]uit: " << std::flush;
        std::string line;
        // A last line without a newline still counts as an answer; reading fails once nothing is
        // left.
        if (!std::getline(in, line)) {
            out << "\n";
            return answer::ended;
        }
        // Only these exact letters count: an empty line, "Y" or "yes" falls through and the
        // question is asked again.
        if (line == "y") return answer::accept;
        if (line == "n") return answer::reject;
        if (line == "a") return answer::accept_all;
        if (line == "q") return answer::quit;
    }
}

}  // namespace

terminal_buffer::int_type terminal_buffer::overflow(int_type c) {
    // An end-of-file argument carries no character; not_eof turns it into a value that means
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    return c;
}

std::streamsize terminal_buffer::xsputn(const char* text, std::streamsize count) {
    pending_.append(text, static_cast<std::size_t>(count));
    return count;
}

int terminal_buffer::sync() {
    // Reached through a flush, so the text between two flushes goes out in one write.
    terminal_.write(pending_);
    pending_.clear();
    return 0;
}

// NO_COLOR counts as soon as it is set, even to an empty value, while an empty TERM counts like an
// unset one.
bool review_in_colour() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::string_view(term) != "dumb" &&
           std::getenv("NO_COLOR") == nullptr;
}

review_counts review_changes(const std::vector<pending_change>& changes, std::istream& in,
                             std::ostream& out, bool colour,
                             const std::function<void(const pending_change&)>& accept,
                             const end_signal_seen& interrupted) {
    review_counts counts;
    const char* signal = nullptr;
    const auto ending = [&] {
        // The first signal seen is kept and not asked for again, so the loop and the summary agree
        // on it. An empty interrupted function means that no signal is looked for.
        if (signal == nullptr && interrupted) signal = interrupted();
        return signal != nullptr;
    };
    out << "\n"
        << changes.size() << (changes.size() == 1 ? " change waits" : " changes wait")
        << " for review\n";
    bool all = false;
    bool quit = false;
    std::size_t i = 0;
    for (; i < changes.size() && !ending(); ++i) {
        const pending_change& change = changes[i];
        // After a quit the loop goes on only to count: quitting at the third of five changes
        // rejects three, that one included.
        if (quit) {
            ++counts.rejected;
            continue;
        }
        const std::string path = shown_golden_path(change.file);
        if (!all) {
            // A part of a file (a transcript's command) is named by its line.
            const std::string line = change.part ? ":" + std::to_string(change.part->line) : "";
            out << "\n[" << (i + 1) << "/" << changes.size() << "] " << path << line
                << (change.created ? " (new file)" : "") << "\n";
            std::string diff =
                unified_diff(change.old_content, change.content, "golden " + path, "actual");
            out << (colour ? coloured(diff) : diff);
            if (!diff.empty() && diff.back() != '\n') out << "\n";
            for (const std::string& note : change.notes) out << note << "\n";
            answer given = ask(in, out);
            // An input that an end signal ended gave no answer.
            if (given == answer::ended && ending()) break;
            switch (given) {
                case answer::accept:
                    break;
                case answer::accept_all:
                    all = true;
                    break;
                case answer::reject:
                    ++counts.rejected;
                    continue;
                case answer::quit:
                case answer::ended:
                    quit = true;
                    ++counts.rejected;
                    continue;
            }
        }
        accept(change);
        ++counts.accepted;
    }
    // Leaving the loop early keeps i at the first change without a decision: a signal during the
    // third of five questions leaves i at 2, so 3 are unreviewed. A quit that no signal cuts short
    // runs i to the end and gives 0.
    counts.unreviewed = changes.size() - i;
    counts.interrupted = signal != nullptr;
    if (counts.interrupted) {
        out << "review interrupted by " << signal << ": " << counts.accepted << " accepted, "
            << counts.rejected << " rejected, " << counts.unreviewed << " not reviewed\n"
            << std::flush;
    } else {
        out << "review: " << counts.accepted << " accepted, " << counts.rejected << " rejected\n"
            << std::flush;
    }
    return counts;
}

}  // namespace golden
