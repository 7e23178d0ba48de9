#include "capture/failure_text.hpp"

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

std::string failure_text(const failure& what) {
    std::string text = "\nthread '" + thread_name() + "' (" + std::to_string(os_thread_id()) +
                       ") panicked at " + what.position + ":\n" + what.message + "\n";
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

std::mutex& failure_lock() {
    static std::mutex lock;
    return lock;
}

void write_failure(const failure& what) {
    std::lock_guard guard(failure_lock());
    if (const auto target = thread_target()) {
        target->append_failure(failure_text(what), what.message);
    } else {
        write(stream::err, failure_text(what));
    }
}

}  // namespace runner::capture
