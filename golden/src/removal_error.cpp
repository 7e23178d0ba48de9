/*
 * Turns refusals and platform errors into readable text: refusal values become std::error_code
 * messages through a category of their own, and platform_error puts the path, if it has one,
 * before the reason.
 */
#include "golden/removal_error.hpp"

#include "golden/platform.hpp"
#include "runner/text.hpp"

namespace golden {

namespace {

class refusal_errors : public std::error_category {
  public:
    const char* name() const noexcept override { return "refusal"; }
    std::string message(int value) const override {
        switch (static_cast<refusal>(value)) {
            case refusal::not_regular_file:
                return "not a regular file";
            case refusal::too_large:
                return "larger than allowed";
            case refusal::symbolic_link:
                return "a symbolic link";
        }
        return "refused";
    }
};

}  // namespace

// Error categories are compared by address, so every refusal code must use this one static object;
// a second instance would make equal codes differ.
const std::error_category& refusal_category() noexcept {
    static const refusal_errors category;
    return category;
}

std::string platform_error::text() const {
    std::string reason =
        at_mount_point() ? "another file system is mounted there, and the removal never enters it"
                         : code.message();
    if (path.empty()) return reason;
    return runner::utf8_lossy(path_text(path)) + ": " + reason;
}

}  // namespace golden
