// What collecting a program's output needs from the system, below the policy
// that process.cpp writes once for every system (deadlines, the grace after the
// program's end, draining, the size limit, the holders named): each platform
// source defines this class with its own waiting, reading and writing.
//
// POSIX: poll over the pipes and, where the system gives one (Linux), a pidfd
// that wakes the wait at the program's end; the input pipe written without
// blocking; the pipes' holders found in /proc (Linux). Windows: overlapped reads
// and writes on the parent's ends of the pipes, waited for together with the
// program's process handle; the holders are the live processes of the
// program's job, which inherited the pipes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "launch/byte_buffer.hpp"
#include "launch/process.hpp"

namespace launch::detail {

enum class read_outcome { more, ended, too_large };

// One collect's hold on the program's streams. The object reads into the two
// buffers and writes `input` to the input stream, as the caller asks; the
// streams stay the caller's, and are closed only through close_input and
// close_output. stop() (also at the object's end) ends every read and write
// under way, so that none touches the buffers or the input after it.
class collect_io {
  public:
    // `watch_end`: the program is owned and its end not yet seen. Throws
    // std::system_error when a resource fails.
    collect_io(process::id_type id, bool watch_end, owned_handle& in, owned_handle& out,
               owned_handle& err, std::string_view input, byte_buffer& out_data,
               byte_buffer& err_data, std::size_t max_bytes);
    ~collect_io();
    collect_io(const collect_io&) = delete;
    collect_io& operator=(const collect_io&) = delete;

    // Whether wait() wakes when the program ends; where it does not, the caller
    // looks for the end at an interval.
    bool end_wakes() const { return end_wakes_; }

    // The program's end when it has come, without waiting and without
    // collecting it. Throws std::system_error when the system no longer knows
    // the program.
    std::optional<exit_status> end_now() const;

    struct readiness {
        bool output[2] = {false, false};  // standard output, standard error
        bool input = false;               // the input stream takes more, or has gone
        bool end = false;                 // the program may have ended
    };
    // Waits until an open output stream has something to read (or has ended),
    // the open input stream can take more, the program has ended (`watch_end`,
    // where end_wakes()), or `until` has come. Throws std::system_error.
    readiness wait(std::optional<clock::time_point> until, bool watch_end);

    // Takes what output stream `index` (0 or 1) has into its buffer, keeping at
    // most the most bytes allowed. A read error ends the stream too, and what it
    // held counts as empty.
    read_outcome read(int index);
    // Passes on what the input stream takes now of the input; closes it once
    // all is written or its reader has gone.
    void write();

    bool output_open(int index) const { return outputs_[index]->is_open(); }
    bool input_open() const { return in_.is_open(); }
    void close_output(int index);
    void close_input();

    // The processes other than this one that hold an output stream open, where
    // the system tells; empty elsewhere.
    std::vector<int> holders() const;

    void stop() noexcept;

  private:
    struct platform;

    process::id_type id_;
    bool end_wakes_ = false;
    owned_handle& in_;
    owned_handle* outputs_[2];
    std::string_view input_;
    byte_buffer* data_[2];
    std::size_t max_bytes_;
    std::unique_ptr<platform> platform_;  // what the system needs besides
};

}  // namespace launch::detail
