// rook: a small stand-in for the companion tool that the golden suite checks.
// It keeps its state in $HOME/.claude/hollowtree (see rookery.hpp) and reports
// each effect with a marker on standard error ("READY:id", "SENT:id", ...).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "rookery.hpp"
#include "state_files.hpp"

namespace {

// Exit statuses, so that a recorded status tells what happened.
constexpr int status_done = 0;
constexpr int status_state_error = 1;  // the state could not be read or written
constexpr int status_usage = 2;        // unknown command, wrong arguments, bad id
constexpr int status_no_perch = 3;     // deliver to an id that is not set up

constexpr std::string_view usage_text =
    "Usage: rook <command> [arguments]\n"
    "\n"
    "Commands:\n"
    "  setup ID          set up ID (writes READY:ID)\n"
    "  deliver ID FROM   append standard input, sent by FROM, to the inbox of ID\n"
    "                    (writes SENT:ID; NO_PERCH:ID and status 3 when ID is not set up)\n"
    "  stop ID           remove ID (writes STOPPED:ID, also when ID was never set up)\n"
    "  stop --all        remove every set-up id (STOPPED:ID each, then STOPPED:all)\n"
    "  list              print the set-up ids on standard output, one a line\n"
    "                    (\"No rooks.\" on standard error when there are none)\n"
    "  session-resume    mark every set-up id as resumed (RESUMED:ID each;\n"
    "                    \"Nothing to resume.\" when there are none)\n"
    "  cleanup-session   empty the session state: status, pulses, logs_latest\n"
    "                    (writes CLEANED:N, N the number of entries removed)\n"
    "  info              print the home, the time (UTC) and a new random id\n"
    "                    (writes INFO:ID)\n"
    "  help              print this text on standard output\n"
    "\n"
    "State lives in $HOME/.claude/hollowtree.\n"
    "Exit status: 0 done, 1 state not readable or writable, 2 wrong command line,\n"
    "3 no such id for deliver.\n";

// `count` includes the command word itself, which is why the message subtracts one: deliver passes
// 3 and is told it takes 2 arguments. The list must not be empty, which main ensures before it
// calls run.
void require_args(const std::vector<std::string>& args, std::size_t count) {
    if (args.size() != count) {
        throw rook::usage_error("'" + args[0] + "' takes " + std::to_string(count - 1) +
                                " argument(s), got " + std::to_string(args.size() - 1));
    }
}

// The current time in UTC as 2026-12-16T09:41:07Z.
std::string utc_now() {
    using namespace std::chrono;
    // Whole seconds only; the steps below split them into a day number and the seconds within that
    // day.
    const auto seconds_since_epoch =
        duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    std::int64_t days = seconds_since_epoch / 86400;
    std::int64_t rest = seconds_since_epoch % 86400;
    // Integer division rounds toward zero, so a clock set before 1970 leaves a negative remainder.
    // One second before the epoch gives day 0 and rest -1, which becomes day -1 and 86399, that is
    // 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 as a civil date (the proleptic Gregorian calendar).
    const std::int64_t shifted = days + 719468;
    // An era is 400 years, or 146097 days, and day 0 of `shifted` is 1 March of year 0. Starting
    // years in March puts the leap day last. Subtracting 146096 first makes the division round
    // down for negative days: -1 falls in era -1, not 0.
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const std::int64_t of_era = shifted - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives a year from 0 to 399.
    // Day 1460 is a 29 February: 1460 - 1 = 1459 gives year 3, where a plain division would
    // already give 4.
    const std::int64_t year_of_era =
        (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
    // Counted from 1 March as 0, up to 365 for a 29 February.
    const std::int64_t day_of_year =
        of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Five months from March hold 153 days, which lets one formula stand in for a table of month
    // lengths. For 16 December, day 290, it gives 1452 / 153 = 9; the day is then 290 - 275 + 1 =
    // 16 and the month 9 + 3 = 12.
    const std::int64_t month_index = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
    const std::int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    char text[128];  // room for six numbers of any size, so nothing is cut
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

// Sixteen random hexadecimal digits.
std::string random_id() {
    std::random_device source;
    // Both bounds are inclusive, so the index stays within the sixteen digits.
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string id;
    for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[digit(source)];
    return id;
}

// The state under $HOME, asked for only once a command line has been checked, so
// that a wrong command line is a usage error with or without a home.
class home_state {
  public:
    // Builds the rookery on the first call and hands out the same one afterwards, so HOME is read
    // once here. The reference lives as long as this object. An empty HOME counts as unset, since
    // it would turn the state path into one relative to the current directory.
    const rook::rookery& operator()() {
        if (!state_) {
            const char* home = std::getenv("HOME");
            if (home == nullptr || *home == '\0') throw no_home();
            state_.emplace(home);
        }
        return *state_;
    }

    // Not derived from std::exception, so main needs a handler of its own for it.
    struct no_home {};

  private:
    std::optional<rook::rookery> state_;
};

// Each command that takes state checks its arguments before it calls `state()`. A marker is
// written only after its effect has succeeded, because a failure leaves by exception before that
// line is reached.
int run(const std::vector<std::string>& args, home_state& state) {
    const std::string& command = args[0];
    if (command == "setup") {
        require_args(args, 2);
        rook::require_valid_id(args[1]);
        state().setup(args[1]);
        std::cerr << "READY:" << args[1] << '\n';
        return status_done;
    }
    if (command == "deliver") {
        require_args(args, 3);
        rook::require_valid_id(args[1]);
        rook::require_valid_id(args[2]);
        // rookery::deliver checks only the directories, so the test for the `ready` file happens
        // here. It comes before standard input is read, and a refused message is left unread.
        if (!state().is_set_up(args[1])) {
            std::cerr << "NO_PERCH:" << args[1] << '\n';
            return status_no_perch;
        }
        // Reads up to end of input without skipping white space. Empty input is still delivered,
        // as a record holding just its "from" line.
        const std::string message(std::istreambuf_iterator<char>(std::cin), {});
        state().deliver(args[1], args[2], message);
        std::cerr << "SENT:" << args[1] << '\n';
        return status_done;
    }
    if (command == "stop") {
        require_args(args, 2);
        // Compared before any id check, because "--all" would pass as a valid id.
        if (args[1] == "--all") {
            // `ids()` returns a finished list, so removing perches does not disturb a directory
            // being walked. If one removal fails, the ids before it have been reported and
            // "STOPPED:all" is not written.
            for (const auto& id : state().ids()) {
                state().stop(id);
                std::cerr << "STOPPED:" << id << '\n';
            }
            std::cerr << "STOPPED:all\n";
        } else {
            rook::require_valid_id(args[1]);
            state().stop(args[1]);
            std::cerr << "STOPPED:" << args[1] << '\n';
        }
        return status_done;
    }
    if (command == "list") {
        require_args(args, 1);
        const auto ids = state().ids();
        for (const auto& id : ids) std::cout << id << '\n';
        // The notice goes to standard error, so a program reading the list sees no line that is
        // not an id.
        if (ids.empty()) std::cerr << "No rooks.\n";
        return status_done;
    }
    if (command == "session-resume") {
        require_args(args, 1);
        // All the status files are written before the first marker; a failure part way reports
        // none of them.
        const auto resumed = state().resume();
        for (const auto& id : resumed) std::cerr << "RESUMED:" << id << '\n';
        if (resumed.empty()) std::cerr << "Nothing to resume.\n";
        return status_done;
    }
    if (command == "cleanup-session") {
        require_args(args, 1);
        // A directory inside one of the three counts as one entry, whatever it holds.
        const std::size_t removed = state().cleanup_session();
        std::cerr << "CLEANED:" << removed << '\n';
        return status_done;
    }
    if (command == "info") {
        require_args(args, 1);
        // Reads HOME directly, as only its text is printed and the state is not touched.
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') throw home_state::no_home();
        const std::string id = random_id();
        std::cout << "home: " << home << "\ntime: " << utc_now() << "\nid: " << id << '\n';
        std::cerr << "INFO:" << id << '\n';
        return status_done;
    }
    if (command == "help" || command == "--help") {
        std::cout << usage_text;
        return status_done;
    }
    // Control characters are escaped to keep the error on one line: a line feed in the command
    // shows as \x0a.
    throw rook::usage_error("unknown command '" + rook::shown(command) + "'");
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the first output, so that every line, errors included, gets the same line
    // ends.
    rook::use_binary_output();
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty()) throw rook::usage_error("no command given");
        home_state state;
        const int status = run(args, state);
        // Buffered output may fail only when it is flushed, for instance on a full disk. Without
        // this check such a loss would still end with the command's own status.
        if (!std::cout.flush()) {
            std::cerr << "rook: cannot write standard output\n";
            return status_state_error;
        }
        return status;
    } catch (const home_state::no_home&) {
        std::cerr << "rook: HOME is not set\n";
        return status_state_error;
    } catch (const rook::usage_error& e) {
        // This handler stands before the one for std::exception, from which usage_error derives;
        // the other way round a wrong command line would end with status 1.
        std::cerr << "rook: " << e.what() << '\n' << usage_text;
        return status_usage;
    } catch (const std::exception& e) {
        // File system errors from the state arrive here.
        std::cerr << "rook: " << e.what() << '\n';
        return status_state_error;
    }
}
