// What the process handle does the same on every system: moving it, forgetting
// the program when the handle goes, and the policy of collecting its output
// (when to stop, how long a stream may outlive the program, when the input is
// given up, who is named as holding a stream), written once above the
// platform's waiting, reading and writing (collect_io.hpp).
#include <algorithm>
#include <optional>
#include <utility>

#include "collect_io.hpp"
#include "launch/process.hpp"

namespace launch {

process::process(process&& other) noexcept
    : id_(std::exchange(other.id_, -1)),
      ended_(std::exchange(other.ended_, std::nullopt)),
      in_(std::move(other.in_)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

process& process::operator=(process&& other) noexcept {
    if (this != &other) {
        forget();
        id_ = std::exchange(other.id_, -1);
        ended_ = std::exchange(other.ended_, std::nullopt);
        in_ = std::move(other.in_);
        out_ = std::move(other.out_);
        err_ = std::move(other.err_);
    }
    return *this;
}

process::~process() {
    forget();
}

collected process::collect(std::optional<clock::time_point> deadline) {
    collect_options how;
    how.deadline = deadline;
    return collect(how);
}

collected process::collect(const collect_options& how) {
    // A program reading its input would wait for ever otherwise.
    if (how.input.empty()) in_.close();
    collected result;
    const auto close_all = [&] {
        in_.close();
        out_.close();
        err_.close();
    };
    // The program's end is looked for while something still waits on it: where
    // the system wakes the wait at the end, when it does; elsewhere at a short
    // and growing interval.
    bool can_see_end = owned() && !ended_;
    std::optional<detail::collect_io> io;
    try {
        io.emplace(id_, can_see_end, in_, out_, err_, how.input, result.out, result.err,
                   how.max_bytes);
    } catch (...) {
        close_all();
        throw;
    }
    const auto outputs_open = [&] { return io->output_open(0) || io->output_open(1); };
    bool look_for_end = true;
    auto interval = std::chrono::milliseconds(1);
    std::optional<clock::time_point> ended_at;
    if (ended_) ended_at = clock::now();
    const auto stop = [&](collect_end why) {
        result.complete = false;
        result.end = why;
    };
    try {
        while (true) {
            if (!ended_ && can_see_end && look_for_end) {
                try {
                    if (auto status = io->end_now()) {
                        ended_ = status;
                        ended_at = clock::now();
                    }
                } catch (const std::system_error&) {
                    can_see_end = false;  // collected elsewhere: wait() says so
                }
            }
            const bool end_wakes = !ended_ && can_see_end && io->end_wakes();
            look_for_end = !end_wakes;  // where it wakes the wait: once it has
            if (ended_ && io->input_open() && !outputs_open()) io->close_input();
            if (!outputs_open() && !io->input_open()) break;
            const auto now = clock::now();
            std::optional<clock::time_point> wake = how.deadline;
            if (how.deadline && now >= *how.deadline) {
                stop(collect_end::deadline);
                break;
            }
            if (ended_at && how.grace && outputs_open()) {
                const auto held_until = *ended_at + *how.grace;
                if (now >= held_until) {
                    stop(collect_end::held_after_end);
                    break;
                }
                wake = wake ? std::min(*wake, held_until) : held_until;
            }
            if (!ended_ && can_see_end && !end_wakes && (how.grace || io->input_open())) {
                wake = wake ? std::min(*wake, now + interval) : now + interval;
                interval = std::min(interval * 2, std::chrono::milliseconds(50));
            }
            const detail::collect_io::readiness ready = io->wait(wake, end_wakes);
            if (ready.end) look_for_end = true;
            for (int i = 0; i < 2; ++i) {
                if (!ready.output[i] || !io->output_open(i)) continue;
                const detail::read_outcome outcome = io->read(i);
                if (outcome == detail::read_outcome::more) continue;
                if (outcome == detail::read_outcome::too_large) {
                    stop(collect_end::too_large);
                    result.too_large_stream = i + 1;
                    break;
                }
                io->close_output(i);
            }
            if (result.end == collect_end::too_large) break;
            if (ready.input && io->input_open()) io->write();
        }
        if (!result.complete && ended_ && result.end != collect_end::too_large) {
            result.holders = io->holders();
        }
    } catch (...) {
        io.reset();
        close_all();
        throw;
    }
    io.reset();
    result.ended = ended_;
    close_all();
    return result;
}

}  // namespace launch
