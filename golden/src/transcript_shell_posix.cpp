// The transcript's shell on POSIX systems: bash reading the commands from its
// standard input, each ended by a NUL byte, running each in a subshell whose
// three standard streams it sets first, and writing the subshell's status as a
// line on its standard output. Each subshell writes its output to a named pipe
// of the suite's own (a FIFO in the temporary directory, only the suite's user
// may open it), which the suite keeps open for reading from the first command
// to the last: every command has its whole output to itself, to the end of it,
// as the pipes of a tool run give it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/random_names.hpp"
#include "direct_command.hpp"
#include "golden/live_registry.hpp"
#include "golden/platform.hpp"
#include "golden/program_command.hpp"
#include "golden/time_limit.hpp"
#include "launch/pipe_signal.hpp"
#include "transcript_shell.hpp"

namespace golden {
namespace {

using launch::clock;
using launch::owned_descriptor;

[[noreturn]] void throw_errno(int code, const std::string& what) {
    throw std::system_error(code, std::generic_category(), what);
}

// A FIFO of a new name in the temporary directory, known to the live registry
// as a temporary, so that the end of the process removes it when nothing else
// did; removed when the object goes.
class named_pipe {
  public:
    named_pipe() {
        fs::path dir;
        if (const platform_error failed = temporary_directory(dir)) {
            throw std::system_error(failed.code, "cannot find the temporary directory");
        }
        path_ = live_registry::instance().create_temporary([&] {
            common::random_names names;
            constexpr int attempts = 100;
            for (int attempt = 0;; ++attempt) {
                fs::path path = dir / (".tmp" + names.next(8) + ".shell");
                if (::mkfifo(path.c_str(), S_IRUSR | S_IWUSR) == 0) return path;
                if (errno != EEXIST || attempt + 1 == attempts) {
                    throw_errno(errno, "cannot make the pipe " + path.native());
                }
            }
        });
    }
    ~named_pipe() { live_registry::instance().drop_temporary(path_); }
    named_pipe(const named_pipe&) = delete;
    named_pipe& operator=(const named_pipe&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

owned_descriptor open_pipe(const fs::path& path, int flags) {
    owned_descriptor end(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (!end.is_open()) throw_errno(errno, "cannot open the pipe " + path.native());
    return end;
}

// The shell's own program. One line, so that the line numbers in bash's
// messages count from the command's own first line. `read` without a name
// keeps the message as it came, in REPLY: its first character says how the
// command after it runs, `s` in a subshell, `p` (a literal_pipeline, whose
// every command bash runs in a subshell anyway) in the shell itself.
std::string shell_script(const std::string& tool, const fs::path& pipe) {
    const std::string streams = "</dev/null >" + shell_word(pipe.native()) + " 2>&1";
    return "shopt -s expand_aliases; alias rook=" + shell_word(shell_word(tool)) +
           "; while read -r -d ''; do if [ \"${REPLY::1}\" = p ]; then { eval \"${REPLY:1}\"; } " +
           streams + "; else ( exec " + streams +
           "; eval \"${REPLY:1}\" ); fi; printf '%s\\n' \"$?\"; done";
}

// Writes all of `bytes` to the pipe `to`, waiting while it is full; false when
// its reader has gone.
bool write_all(int to, std::string_view bytes) {
    const launch::pipe_signal_held held;
    while (!bytes.empty()) {
        const ssize_t count = ::write(to, bytes.data(), bytes.size());
        if (count >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EPIPE) return false;
        if (errno != EAGAIN) throw_errno(errno, "cannot write to the transcript's shell");
        pollfd ready{to, POLLOUT, 0};
        ::poll(&ready, 1, -1);
    }
    return true;
}

// Reads what `from` has now onto `into`; false at its end.
bool read_into(int from, std::string& into) {
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(from, chunk, sizeof chunk);
        if (count > 0) {
            into.append(chunk, static_cast<std::size_t>(count));
            if (static_cast<std::size_t>(count) < sizeof chunk) return true;
            continue;
        }
        if (count == 0) return false;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return true;
        return false;  // a read error ends the stream
    }
}

// The milliseconds poll waits until `until` (rounded up), -1 for none.
int poll_timeout(std::optional<clock::time_point> until) {
    if (!until) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1'000'000));
}

// Starts the shell, writing to `pipe`, as a tool of the live registry.
launch::process start(const shell_setting& setting, const fs::path& pipe) {
    launch::options what{"bash", {"-c", shell_script(setting.tool, pipe)}, {}};
    for (const auto& [name, value] : setting.env) what.env.emplace_back(name, value);
    what.directory = path_text(setting.home);
    return live_registry::instance().start(what);
}

}  // namespace

// The running shell, known to the live registry as a running tool, and the
// pipe its subshells write to.
struct transcript_shell::running {
    explicit running(const shell_setting& setting)
        : output(open_pipe(pipe.path(), O_RDONLY)),
          shell(start(setting, pipe.path())),
          id(shell.id()) {
        // Read as they have something, never waiting in a read.
        for (owned_descriptor* end : {&shell.out(), &shell.err()}) {
            const int flags = ::fcntl(end->native(), F_GETFL);
            if (flags < 0 || ::fcntl(end->native(), F_SETFL, flags | O_NONBLOCK) != 0) {
                const int code = errno;
                stop();
                throw_errno(code, "fcntl");
            }
        }
    }
    // A shell neither closed nor stopped (a resource failed on the way) is
    // stopped.
    ~running() {
        if (live) stop();
    }
    running(const running&) = delete;
    running& operator=(const running&) = delete;

    // Lets go of the shell: told to end (its input closed) when it still runs
    // and waits for a command, stopped when it does not end within the grace;
    // kept with `home` while what its commands left lives on in its group.
    void close(const fs::path* home) noexcept {
        live = false;
        try {
            shell.in().close();
            if (!shell.wait(clock::now() + live_registry::stop_grace)) {
                shell.stop_group(live_registry::stop_grace);
            }
            live_registry::instance().finish(id, shell, home);
        } catch (...) {
            live_registry::instance().let_go(id, std::move(shell));
        }
    }

    // Stops the shell's whole group and lets go of it.
    void stop() noexcept {
        live = false;
        shell.stop_group(live_registry::stop_grace);
        live_registry::instance().let_go(id, std::move(shell));
    }

    named_pipe pipe;
    owned_descriptor output;  // the pipe's reading end, open while the shell lives
    launch::process shell;
    launch::process::id_type id = -1;
    bool live = true;        // neither closed nor stopped yet
    std::string reports;     // the shell's standard output: a status line a command
    std::string complaints;  // its standard error, which only bash itself writes to
};

transcript_shell::transcript_shell(shell_setting setting) : setting_(std::move(setting)) {}

transcript_shell::~transcript_shell() {
    if (shell_) shell_->close(&setting_.home);
}

program_result transcript_shell::run(const std::string& command,
                                     std::optional<std::chrono::nanoseconds> limit) {
    if (!limit) limit = tool_time_limit();
    const std::optional<clock::time_point> deadline =
        limit ? std::optional(clock::now() + std::chrono::duration_cast<clock::duration>(*limit))
              : std::nullopt;
    const auto grace = std::chrono::duration_cast<clock::duration>(tool_grace());
    const std::size_t max_bytes = tool_output_limit();

    // A NUL byte ends a message to the shell: the rest would be read as a command.
    if (command.find('\0') != std::string::npos) {
        throw run_failure(std::make_error_code(std::errc::invalid_argument),
                          "the command holds a NUL byte, which a bash command line cannot hold");
    }
    if (!shell_) shell_ = std::make_unique<running>(setting_);
    // Held open here until the command has ended, so that the pipe's end means
    // the end of the command's output, never that it has not begun.
    owned_descriptor writer = open_pipe(shell_->pipe.path(), O_WRONLY);
    std::string message = (literal_pipeline(command) ? "p" : "s") + command;
    message.push_back('\0');
    if (!write_all(shell_->shell.in().native(), message)) {
        // The shell ended between two commands: the command goes to a new one.
        shell_->close(&setting_.home);
        shell_ = std::make_unique<running>(setting_);
        writer = open_pipe(shell_->pipe.path(), O_WRONLY);
        if (!write_all(shell_->shell.in().native(), message)) {
            throw std::system_error(std::make_error_code(std::errc::broken_pipe),
                                    "the transcript's shell ended at once");
        }
    }
    running& shell = *shell_;

    std::string out;
    std::optional<launch::exit_status> ended;  // the shell's, when it ended
    std::optional<int> status;                 // the subshell's
    // Stops the shell's group, the next command starting a new shell, and throws.
    const auto fail = [&](std::errc code, const std::string& what) {
        launch::byte_buffer so_far(out);
        shell.stop();
        shell_.reset();
        throw run_failure(std::make_error_code(code), what, std::move(so_far));
    };
    const auto check_size = [&] {
        if (out.size() > max_bytes) {
            fail(std::errc::not_enough_memory,
                 "output too large to hold: its standard output passed the limit of " +
                     std::to_string(max_bytes) + " bytes (" + output_limit_variable + ")");
        }
    };
    try {
        // Until the command has ended: its output, the shell's reports.
        while (!status && !ended) {
            pollfd fds[3] = {{shell.output.native(), POLLIN, 0},
                             {shell.shell.out().native(), POLLIN, 0},
                             {shell.shell.err().native(), POLLIN, 0}};
            const nfds_t count = shell.shell.err().is_open() ? 3 : 2;
            const int ready = ::poll(fds, count, poll_timeout(deadline));
            if (ready < 0) {
                if (errno == EINTR) continue;
                throw_errno(errno, "poll");
            }
            if (ready == 0) {
                fail(std::errc::timed_out,
                     "time limit of " + limit_text(*limit) + " reached while the tool was running");
            }
            if (fds[0].revents != 0) {
                read_into(shell.output.native(), out);
                check_size();
            }
            if (count == 3 && fds[2].revents != 0 &&
                !read_into(shell.shell.err().native(), shell.complaints)) {
                shell.shell.err().close();
            }
            if (fds[1].revents != 0) {
                const bool open = read_into(shell.shell.out().native(), shell.reports);
                const std::size_t line = shell.reports.find('\n');
                if (line != std::string::npos) {
                    status = std::atoi(shell.reports.c_str());
                    shell.reports.erase(0, line + 1);
                } else if (!open) {
                    ended = shell.shell.wait(deadline);
                    if (!ended) {
                        fail(std::errc::timed_out, "time limit of " + limit_text(*limit) +
                                                       " reached while the tool was running");
                    }
                }
            }
        }
        // The command has ended: the rest of its output, to the pipe's end,
        // within the grace.
        writer.close();
        const clock::time_point held_until = clock::now() + grace;
        for (;;) {
            const clock::time_point until = deadline ? std::min(*deadline, held_until) : held_until;
            pollfd fd{shell.output.native(), POLLIN, 0};
            const int ready = ::poll(&fd, 1, poll_timeout(until));
            if (ready < 0) {
                if (errno == EINTR) continue;
                throw_errno(errno, "poll");
            }
            if (ready == 0) {
                const std::optional<int> code = status ? status : ended->code;
                const int signal = status ? 0 : ended->signal;
                const std::string held = held_output_text(
                    code, signal, launch::descriptor_holders({shell.output.native()}));
                if (clock::now() >= held_until) {
                    fail(std::errc::timed_out,
                         held + " " +
                             limit_text(
                                 std::chrono::duration_cast<std::chrono::nanoseconds>(grace)) +
                             " after its end (" + grace_variable + ")");
                }
                fail(std::errc::timed_out,
                     "time limit of " + limit_text(*limit) + " reached after " + held);
            }
            const bool open = read_into(shell.output.native(), out);
            check_size();
            if (!open) break;
        }
        // What bash itself wrote came before the status it wrote after it.
        if (shell.shell.err().is_open()) read_into(shell.shell.err().native(), shell.complaints);
    } catch (const std::bad_alloc&) {
        if (shell_) {
            shell_->stop();
            shell_.reset();
        }
        throw run_failure(std::make_error_code(std::errc::not_enough_memory),
                          "output too large to hold");
    }
    if (!shell.complaints.empty()) {
        std::string complaint = std::exchange(shell.complaints, {});
        if (complaint.back() == '\n') complaint.pop_back();
        fail(std::errc::io_error, "the transcript's shell failed: " + complaint);
    }

    program_result result;
    if (status) {
        result.status = status;
    } else {
        // The command ended the shell: its end is the command's, and the next
        // command starts a new shell.
        result.status = ended->code;
        result.signal = ended->signal;
        shell.close(&setting_.home);
        shell_.reset();
    }
    result.out = launch::byte_buffer(out);
    return result;
}

}  // namespace golden
