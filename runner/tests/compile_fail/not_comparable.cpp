// Must not compile: assert_eq of two values that have no `==`. The CTest test
// CheckValues.NonComparableValuesDoNotCompile builds it and expects the check's
// own message.
#include "runner/check.hpp"

namespace {
struct no_equality {
    int value = 0;
};
}  // namespace

int main() {
    runner::assert_eq(no_equality{1}, no_equality{1});
    return 0;
}
