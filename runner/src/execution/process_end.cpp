#include "execution/process_end.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "capture/failure_text.hpp"
#include "runner/main.hpp"

namespace runner::execution {

void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

void fail_main(std::string message, source_position where) {
    capture::write_failure({capture::position_text(where), std::move(message), {}});
    end_process(exit_failure);
}

}  // namespace runner::execution
