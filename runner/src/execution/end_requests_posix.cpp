/*
 * Takes end signals as ordinary code on a detached thread: the signals to watch are blocked first,
 * and sigwait then collects the first one and passes it to the handler. To end the process by that
 * signal, end_by_request undoes this on its own thread, restoring the default action and lifting
 * the block.
 */
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "execution/end_requests.hpp"

namespace runner::execution {

void watch_end_requests(end_request_handler handler) {
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // With a null new action, sigaction only reads the current one.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&watched, signal);
    }
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    std::thread([watched, handler] {
        int signal = 0;
        while (::sigwait(&watched, &signal) != 0) {
        }
        handler(signal);
    }).detach();
}

const char* end_request_name(int request) {
    switch (request) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

void end_by_request(int request) {
    ::signal(request, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, request);
    // raise targets the calling thread, where a blocked signal would merely stay pending.
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(request);
    // Not reached: the default action of these signals ends the process.
    ::_exit(128 + request);
}

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace runner::execution
