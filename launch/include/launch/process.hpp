// Starting a program as a child process: a small move-only handle to the started
// program, its standard streams, its process group and its end. Everything that
// depends on the operating system lives behind this interface, in one source file
// per platform; how collecting goes is the same on every system.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "launch/byte_buffer.hpp"

namespace launch {

using clock = std::chrono::steady_clock;

// An owned descriptor: of one end of a stream here, of a folder or a file in
// the callers that open those (a file descriptor; on Windows one of the C
// runtime).
class owned_descriptor {
  public:
    owned_descriptor() = default;
    explicit owned_descriptor(int handle) : handle_(handle) {}
    owned_descriptor(owned_descriptor&& other) noexcept
        : handle_(std::exchange(other.handle_, -1)) {}
    owned_descriptor& operator=(owned_descriptor&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, -1);
        }
        return *this;
    }
    owned_descriptor(const owned_descriptor&) = delete;
    owned_descriptor& operator=(const owned_descriptor&) = delete;
    ~owned_descriptor() { close(); }

    bool is_open() const { return handle_ >= 0; }
    int native() const { return handle_; }
    void close() noexcept;

  private:
    int handle_ = -1;
};

// Where one standard stream of the child goes.
struct stream_setting {
    enum class kind { pipe, inherit, null, handle, same_as_output };
    kind what = kind::pipe;
    int handle = -1;  // kind::handle: a handle of the caller's, passed on and left open

    static stream_setting pipe() { return {kind::pipe, -1}; }
    static stream_setting inherit() { return {kind::inherit, -1}; }
    static stream_setting null() { return {kind::null, -1}; }
    static stream_setting from(int native) { return {kind::handle, native}; }
    // Standard error only: wherever standard output goes (its pipe, when that is
    // one), so that both arrive in the order written.
    static stream_setting same_as_output() { return {kind::same_as_output, -1}; }
};

// What to start.
struct options {
    // A path with a slash as it stands; a bare name is looked up on PATH.
    std::string program;
    // The arguments after the program name; the child sees `program` as its own name.
    std::vector<std::string> args;
    // Changes on top of the inherited environment, in order: a value sets the name
    // (one entry, however many the inherited environment held), none removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    stream_setting in = stream_setting::pipe();
    stream_setting out = stream_setting::pipe();
    stream_setting err = stream_setting::pipe();
    // The program's working directory; empty: the caller's. A relative program
    // path names the file from the caller's directory all the same.
    std::string directory = {};
};

// A program could not be started. code() says why; path() names the program that
// was tried (the path it was found at, or the bare name when the search failed).
class start_error : public std::system_error {
  public:
    start_error(int code, std::string path)
        : std::system_error(code, std::generic_category(), path), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// How a program ended: its exit code, or the signal that ended it; and, once its
// handle has released it, what it used (with the processes it waited for).
struct exit_status {
    std::optional<int> code;
    int signal = 0;
    double cpu_seconds = 0;  // user and system
    long max_rss_kib = 0;    // the largest resident set
};

// What collecting does besides reading both output streams.
struct collect_options {
    // When to stop reading, whatever is left.
    std::optional<clock::time_point> deadline;
    // Written to the program's standard input (when that is a pipe) while the
    // output is read, then closed. What the program has not taken when its
    // output has ended and it has ended itself is dropped.
    std::string_view input;
    // How long the output streams may stay open once the program itself has
    // ended (a process it started may hold them); none: until they end.
    std::optional<clock::duration> grace;
    // The most bytes kept of each output stream; one more ends the collecting.
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
};

// Why collecting stopped.
enum class collect_end {
    complete,        // both streams ended
    deadline,        // the deadline came first
    held_after_end,  // the program ended, a stream stayed open for the grace
    too_large,       // a stream passed max_bytes
};

// Both output streams as far as they were read: to their end (`complete`), or
// up to the point where collecting stopped, and why.
struct collected {
    byte_buffer out;
    byte_buffer err;
    bool complete = true;
    collect_end end = collect_end::complete;
    // collect_end::too_large: 1 for standard output, 2 for standard error.
    int too_large_stream = 0;
    // The program's own end, when it was seen while collecting.
    std::optional<exit_status> ended;
    // When collecting stopped with a stream still open after the program's
    // end: the processes that hold one open, where the system tells (Linux;
    // on Windows the live processes of the program's job, which inherited them).
    std::vector<int> holders;
};

// A started program. It leads a process group of its own, so that stopping the
// group reaches every process it started; it begins with no blocked signal, every
// signal at its default action, and only the three standard streams open.
//
// The handle keeps the program's id until release(): an ended program stays
// known to the system until then, so its id and its group's id cannot be taken
// by another process, and a signal to the group can never reach a stranger.
// A handle that was not released stops the group at once and releases.
class process {
  public:
    using id_type = int;

    // Throws start_error when the program cannot be started (not found, not
    // executable, a failed exec), std::system_error when a resource fails.
    static process start(const options& what);

    process(process&& other) noexcept;
    process& operator=(process&& other) noexcept;
    process(const process&) = delete;
    process& operator=(const process&) = delete;
    ~process();

    // The program's id, which is also its group's; -1 once released.
    id_type id() const { return id_; }
    bool owned() const { return id_ > 0; }

    // The parent's ends of the pipes (kind::pipe); closed ends otherwise. On
    // Windows they are opened for overlapped reads and writes, as collect() does
    // them.
    owned_descriptor& in() { return in_; }
    owned_descriptor& out() { return out_; }
    owned_descriptor& err() { return err_; }

    // Reads standard output and standard error (those that are pipes) until both
    // have ended or the deadline has passed, and closes them; standard input is
    // closed at once. Throws std::bad_alloc when what was written cannot be held;
    // the streams are closed then too.
    collected collect(std::optional<clock::time_point> deadline = std::nullopt);
    // The same, writing `how.input` meanwhile (standard input is closed once it
    // is written, or once the program and its output have ended), within the
    // grace after the program's end and the size limit of `how`.
    collected collect(const collect_options& how);

    // Waits until the program has ended, or the deadline has passed (none then).
    // Its id stays owned. Throws std::system_error when the system no longer knows
    // the program (its end was collected elsewhere): the handle then owns nothing.
    std::optional<exit_status> wait(std::optional<clock::time_point> deadline = std::nullopt);

    // Asks the whole group to end (SIGTERM), waits for the program itself for at
    // most `grace`, then ends whatever is left of the group (SIGKILL).
    void stop_group(std::chrono::milliseconds grace);

    // Waits for the end if need be and gives up the id. Nothing is signalled after.
    exit_status release();

    // stop_group for several owned ids at once, sharing one grace period. The
    // caller guarantees that no handle of these ids is released meanwhile.
    static void stop_groups(const std::vector<id_type>& leaders, std::chrono::milliseconds grace);

    // Whether a process other than the program itself is still alive in its
    // group (the program's own end does not end its group); none when the system
    // cannot tell. While this process adopts orphans, only its descendants are
    // looked at (they hold every member); otherwise the whole process table.
    std::optional<bool> others_in_group() const;

    // Makes this process the one that adopts the processes its descendants leave
    // behind when they end (a child subreaper, on Linux), so that a process that
    // left its group can still be found. False where the system offers no such
    // thing.
    static bool adopt_orphans();
    // Whether a child of this process is one the caller started through a handle
    // (`ended`: the child has ended, not yet collected), so that it is no orphan.
    using own_child = std::function<bool(id_type id, bool ended)>;
    // Ends and collects the processes that this process adopted (children it did
    // not start through a handle, that is, those `own` disowns), which carry
    // `environment_entry` ("NAME=VALUE") in their environment, or any when it is
    // empty; adopted children that have ended already are collected whatever
    // they carried. Their children, adopted in turn, are ended too. Only this
    // process's own children are looked at, as the kernel lists them, never the
    // whole process table where it can be helped. Several threads may call it at
    // once. Returns how many were ended; 0 where the system lists no processes.
    static std::size_t stop_orphans(const own_child& own, std::string_view environment_entry);

  private:
    process() = default;
    void forget() noexcept;

    id_type id_ = -1;
    std::optional<exit_status> ended_;
    owned_descriptor in_;
    owned_descriptor out_;
    owned_descriptor err_;
};

// The file that starting `program` runs: `program` as it stands when it holds a
// separator, else the first match on the search path. Throws start_error as a
// start would.
std::string program_path(const std::string& program);

// The processes other than this one that hold open the file of one of the
// descriptors (a pipe's end, a named pipe), where the system tells (Linux, from
// /proc); empty elsewhere.
std::vector<int> descriptor_holders(const std::vector<int>& descriptors);

// The signal's name as the system calls it ("SIGSEGV"), or "signal N".
std::string signal_name(int signal);

}  // namespace launch
