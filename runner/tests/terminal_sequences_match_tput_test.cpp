// For every entry of the machine's terminfo database, the terminal that is set
// up for it writes, for set_foreground(0..15) and reset, exactly the bytes that
// tput prints for the same terminal and the same choice of capability.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "terminal/setup.hpp"
#include "terminal_test_support.hpp"

namespace {

using terminal_test::program_result;
using terminal_test::run;

constexpr unsigned colours_checked = 16;

struct entry {
    std::string dir;
    std::string name;
};

// Every terminal name in the system's database directories.
std::vector<entry> database_entries() {
    std::vector<entry> entries;
    for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
        std::error_code error;
        if (!std::filesystem::is_directory(dir, error)) continue;
        std::set<std::string> names;
        for (const auto& sub : std::filesystem::directory_iterator(dir, error)) {
            if (!sub.is_directory(error)) continue;
            for (const auto& file : std::filesystem::directory_iterator(sub.path(), error)) {
                if (file.is_regular_file(error)) names.insert(file.path().filename().string());
            }
        }
        for (const std::string& name : names) entries.push_back({dir, name});
    }
    return entries;
}

// What tput says the terminal must write.
struct expectation {
    bool known = false;  // tput sets the terminal up at all
    std::array<std::string, colours_checked> set_foreground;
    std::string reset;
    bool coloured = false;
    std::string failure;  // tput did not answer as asked
};

// The capabilities that the entry has, as infocmp lists them one per line,
// with their values in infocmp's notation.
std::map<std::string, std::string> capabilities_present(const entry& e) {
    const program_result listing = run({"infocmp", "-1", "-A", e.dir, e.name}, {});
    std::map<std::string, std::string> names;
    std::string_view rest = listing.out;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
        if (!line.starts_with('\t')) continue;
        line.remove_prefix(1);
        const std::size_t end = line.find_first_of("=#@,");
        if (end != std::string_view::npos && line[end] == '@') continue;  // cancelled
        names.emplace(line.substr(0, end),
                      end == std::string_view::npos ? "" : line.substr(end + 1));
    }
    return names;
}

// Asks one tput run for the colour count, setaf for every colour and the
// reset capability. "colors" printed after each value marks where it ends.
expectation ask_tput(const entry& e, const std::string& home) {
    const std::map<std::string, std::string> present = capabilities_present(e);
    const auto setaf_entry = present.find("setaf");
    const bool has_setaf = setaf_entry != present.end();
    // tput passes numbers only to a capability that uses parameters; to one
    // that does not, a number would be the name of the next capability.
    const bool setaf_takes_colour =
        has_setaf && setaf_entry->second.find("%p") != std::string::npos;
    const unsigned setaf_queries = !has_setaf ? 0 : setaf_takes_colour ? colours_checked : 1;
    std::string script = "colors\n";
    for (unsigned c = 0; c < setaf_queries; ++c) {
        script += setaf_takes_colour ? "setaf " + std::to_string(c) + "\ncolors\n"
                                     : std::string("setaf colors\n");
    }
    // Reset is the first of sgr0, sgr, op. A second word makes tput expand a
    // capability that takes no parameters instead of printing it as stored.
    std::string reset_query;
    if (present.contains("sgr0")) {
        reset_query = "sgr0 colors\n";
    } else if (present.contains("sgr")) {
        reset_query = "sgr 0 0 0 0 0 0 0 0 0\ncolors\n";
    } else if (present.contains("op")) {
        reset_query = "op colors\n";
    }
    script += reset_query;

    const std::vector<std::string> env{"TERM=" + e.name, "TERMINFO=" + e.dir, "HOME=" + home};
    const program_result batch = run({"tput", "-S"}, env, script);
    expectation x;
    const std::size_t line_end = batch.out.find('\n');
    // tput refuses generic and hardcopy types outright, though they are readable entries.
    if (batch.exit_code == 3 || line_end == std::string::npos) return x;
    x.known = true;
    if (batch.exit_code != 0) {
        x.failure = "tput -S ended with " + std::to_string(batch.exit_code);
        return x;
    }
    const std::string sep = batch.out.substr(0, line_end + 1);
    const int colors = std::stoi(sep);

    std::string_view rest = std::string_view(batch.out).substr(sep.size());
    std::array<std::string, colours_checked> setaf;
    for (unsigned c = 0; c < setaf_queries; ++c) {
        const std::size_t at = rest.find(sep);
        if (at == std::string_view::npos) {
            x.failure = "tput printed too few values";
            return x;
        }
        setaf[c] = rest.substr(0, at);
        rest.remove_prefix(at + sep.size());
    }
    if (setaf_queries == 1) setaf.fill(setaf[0]);
    // tput reads the second word as a parameter when its own reading of the
    // capability says it takes one; the unused parameter changes nothing, but
    // then no count follows.
    if (!reset_query.empty()) {
        x.reset = rest.ends_with(sep) ? rest.substr(0, rest.size() - sep.size()) : rest;
    }

    const unsigned count =
        has_setaf && present.contains("setab") && colors > 0 ? static_cast<unsigned>(colors) : 0;
    x.coloured = count > 0;
    // The 8-15 rule: a bright colour the terminal lacks becomes its normal form.
    for (unsigned c = 0; c < colours_checked; ++c) {
        const unsigned use = c >= 8 && c >= count ? c - 8 : c;
        if (count > use) x.set_foreground[c] = setaf[use];
    }
    return x;
}

std::string visible(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f || c == '\\') {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", u);
            out += buffer;
        } else {
            out += c;
        }
    }
    return '"' + out + '"';
}

struct tally {
    std::size_t compared = 0;
    std::size_t refused = 0;  // entries that tput will not set up
    std::size_t coloured = 0;
    std::vector<std::string> mismatches;
};

void compare(const entry& e, const std::string& home, tally& t) {
    const expectation x = ask_tput(e, home);
    terminal_test::string_stream out;
    const auto term = runner::terminal::set_up(
        out, terminal_test::environment({{"TERM", e.name}, {"TERMINFO", e.dir}, {"HOME", home}}),
        nullptr);
    const std::string where = e.dir + " " + e.name + ": ";
    if (!x.known) {
        ++t.refused;
        return;
    }
    ++t.compared;
    if (!x.failure.empty()) {
        t.mismatches.push_back(where + x.failure);
        return;
    }
    if (term == nullptr) {
        t.mismatches.push_back(where + "no terminal set up");
        return;
    }
    if (x.coloured) ++t.coloured;
    auto check = [&](const std::string& what, const std::string& expected, auto operation) {
        std::string ours;
        try {
            operation();
            ours = out.take();
        } catch (const runner::output::io_error& error) {
            ours = std::string("<io_error: ") + error.what() + ">";
        }
        if (ours != expected) {
            t.mismatches.push_back(where + what + ": ours " + visible(ours) + ", tput " +
                                   visible(expected));
        }
    };
    for (unsigned c = 0; c < colours_checked; ++c) {
        check("set_foreground(" + std::to_string(c) + ")", x.set_foreground[c],
              [&] { term->set_foreground(c); });
    }
    check("reset", x.reset, [&] { term->reset(); });
}

TEST(TerminalSequences, match_tput_for_every_entry_of_the_terminfo_database) {
    const std::vector<entry> entries = database_entries();
    terminal_test::scratch_dir home;  // an empty home, so that no ~/.terminfo interferes

    const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    std::vector<tally> tallies(workers);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            for (std::size_t i = next++; i < entries.size(); i = next++) {
                compare(entries[i], home.path().string(), tallies[w]);
            }
        });
    }
    for (std::thread& t : threads) t.join();

    tally total;
    for (const tally& t : tallies) {
        total.compared += t.compared;
        total.coloured += t.coloured;
        total.refused += t.refused;
        total.mismatches.insert(total.mismatches.end(), t.mismatches.begin(), t.mismatches.end());
    }
    std::printf(
        "compared %zu terminfo entries with tput (%zu with colours), %zu mismatches; "
        "%zu entries skipped that tput refuses to set up\n",
        total.compared, total.coloured, total.mismatches.size(), total.refused);
    ASSERT_GT(total.compared, 0u) << "no terminfo entry found to compare";
    constexpr std::size_t shown = 30;
    for (std::size_t i = 0; i < total.mismatches.size() && i < shown; ++i) {
        ADD_FAILURE() << total.mismatches[i];
    }
    EXPECT_TRUE(total.mismatches.empty()) << total.mismatches.size() << " mismatches in all";
}

}  // namespace
