#include "golden/removal_error.hpp"

#include "golden/platform.hpp"
#include "runner/text.hpp"

namespace golden {

std::string removal_error::text() const {
    std::string reason =
        at_mount_point() ? "another file system is mounted there, and the removal never enters it"
                         : code.message();
    if (path.empty()) return reason;
    return runner::utf8_lossy(path_text(path)) + ": " + reason;
}

}  // namespace golden
