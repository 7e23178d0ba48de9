// The hook for failures that cannot be caught (std::terminate): it writes the
// failing test's captured output so far (when capture is on) to standard
// output, then the failure text, and lets the process end abnormally.
#pragma once

namespace runner::capture {

// Places the hook in front of the current terminate handler for the guard's
// lifetime. The terminate handler is process-wide state; one guard at a time.
class terminate_hook {
  public:
    terminate_hook();
    ~terminate_hook();
    terminate_hook(const terminate_hook&) = delete;
    terminate_hook& operator=(const terminate_hook&) = delete;
};

}  // namespace runner::capture
