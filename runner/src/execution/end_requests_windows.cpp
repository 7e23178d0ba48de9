#include <windows.h>

#include "execution/end_requests.hpp"

namespace runner::execution {
namespace {

// The handler that watch_end_requests was given: the console calls its control
// handler with no room for a context, and there is one per process.
end_request_handler installed_handler = nullptr;

BOOL WINAPI on_control(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            // The console runs this on a thread of its own.
            installed_handler(static_cast<int>(event));
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void watch_end_requests(end_request_handler handler) {
    installed_handler = handler;
    SetConsoleCtrlHandler(on_control, TRUE);
}

const char* end_request_name(int request) {
    switch (static_cast<DWORD>(request)) {
        case CTRL_C_EVENT:
            return "Ctrl+C";
        case CTRL_BREAK_EVENT:
            return "Ctrl+Break";
        case CTRL_CLOSE_EVENT:
            return "the console's closing";
        default:
            return "an end request";
    }
}

void end_by_request(int /*request*/) {
    // The status a console program ends with when Ctrl+C ends it.
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

void ignore_broken_pipes() {
    // A write to a closed pipe fails with an error here without further ado.
}

}  // namespace runner::execution
