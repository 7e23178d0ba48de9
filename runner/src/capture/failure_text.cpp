#include "capture/failure_text.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "capture/backtrace.hpp"
#include "capture/sink.hpp"
#include "capture/thread_name.hpp"

namespace runner::capture {
namespace {

// The failure-note flag: the first failure text of the process carries the note.
std::atomic<bool> first_failure_note_due{true};

}  // namespace

std::string position_text(const source_position& where) {
    return std::string(where.file) + ":" + std::to_string(where.line) + ":" +
           std::to_string(where.column);
}

std::string position_text(const test_description& test) {
    return test.source_path + ":" + std::to_string(test.start_line) + ":" +
           std::to_string(test.start_col);
}

namespace {

// "\nthread 'NAME' (ID) panicked at POSITION:\n", which the message follows.
std::string failure_header(const failure& what) {
    return "\nthread '" + thread_name() + "' (" + std::to_string(os_thread_id()) +
           ") panicked at " + what.position + ":\n";
}

// The failure text after its header.
std::string with_header(const failure& what, std::string header) {
    std::string text = std::move(header) + what.message + "\n";
    const backtrace_style style = backtrace_setting();
    if (style == backtrace_style::off) {
        if (first_failure_note_due.exchange(false)) {
            text +=
                "note: run with `RUNNER_BACKTRACE=1` environment variable to display a "
                "backtrace\n";
        }
    } else {
        // A failure that carries no frames of its own (one not raised by a check)
        // shows the stack where its failure text is written.
        text += render_backtrace(what.frames.empty() ? capture_frames() : what.frames, style);
    }
    return text;
}

}  // namespace

std::string failure_text(const failure& what) {
    return with_header(what, failure_header(what));
}

std::mutex& failure_lock() {
    static std::mutex lock;
    return lock;
}

void write_failure(const failure& what) {
    std::lock_guard guard(failure_lock());
    if (const auto target = thread_target()) {
        std::string header = failure_header(what);
        const std::size_t message_offset = header.size();
        const std::size_t offset = std::min(what.details.diff_offset, what.message.size());
        const std::size_t length = std::min(what.details.diff_length, what.message.size() - offset);
        target->append_failure(
            {with_header(what, std::move(header)), what.message, what.details.summary},
            {message_offset + offset, length});
    } else {
        write(stream::err, failure_text(what));
    }
}

}  // namespace runner::capture
