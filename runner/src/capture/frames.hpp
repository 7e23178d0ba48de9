// The system's part of stack backtraces: the return addresses on the calling
// thread's stack and what is known about each.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace runner::capture {

// At most `limit` return addresses of the calling thread, innermost first; empty
// where the system cannot tell.
std::vector<void*> stack_frames(std::size_t limit);

struct frame_symbol {
    std::optional<std::string> name;  // the symbol as the compiler wrote it
    std::string object;               // the program or library file, when known
};

frame_symbol describe_frame(void* frame);

}  // namespace runner::capture
