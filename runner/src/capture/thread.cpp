/*
 * Carries a capture target as shared_ptr<void>; adopt_capture casts it back unchecked, so it must
 * hold a buffer or null.
 */
#include "runner/thread.hpp"

#include "capture/sink.hpp"

namespace runner::detail {

std::shared_ptr<void> current_capture() {
    return capture::thread_target();
}
void adopt_capture(std::shared_ptr<void> target) {
    capture::set_thread_target(std::static_pointer_cast<capture::buffer>(std::move(target)));
}
}  // namespace runner::detail
