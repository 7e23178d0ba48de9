// Writing to a pipe whose reader may have gone, on POSIX systems, without the
// signal that would end the process (Windows has no such signal).
#pragma once

#if !defined(_WIN32)

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace launch {

// SIGPIPE blocked on the calling thread while the object lives, so that writing
// to a reader that is gone gives EPIPE instead of ending the process; one that
// became pending meanwhile is taken before the mask is restored.
class pipe_signal_held {
  public:
    pipe_signal_held() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    }
    pipe_signal_held(const pipe_signal_held&) = delete;
    pipe_signal_held& operator=(const pipe_signal_held&) = delete;
    ~pipe_signal_held() {
        const timespec no_wait{0, 0};
        while (::sigtimedwait(&pipe_, nullptr, &no_wait) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }

  private:
    sigset_t pipe_;
    sigset_t saved_;
};

}  // namespace launch

#endif
