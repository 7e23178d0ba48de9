/*
 * Takes the calling thread's return addresses with backtrace where execinfo.h exists, and looks
 * each one up through dladdr. Without that header the stack comes back empty, while describe_frame
 * works all the same.
 */
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define RUNNER_HAS_EXECINFO 1
#endif
#include <dlfcn.h>

#include "capture/frames.hpp"

namespace runner::capture {

std::vector<void*> stack_frames(std::size_t limit) {
    std::vector<void*> frames;
#ifdef RUNNER_HAS_EXECINFO
    frames.resize(limit);
    const int n = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    // Cuts the vector from `limit` slots to the number that backtrace filled.
    frames.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
#else
    (void)limit;
#endif
    return frames;
}

frame_symbol describe_frame(void* frame) {
    frame_symbol symbol;
    Dl_info info{};
    if (dladdr(frame, &info) != 0) {
        if (info.dli_sname != nullptr) symbol.name = info.dli_sname;
        if (info.dli_fname != nullptr) symbol.object = info.dli_fname;
    }
    return symbol;
}

}  // namespace runner::capture
