/*
 * Maps status 0 to no failure and any other code, negative ones included, to text.
 */
#include <string>

#include "runner/test.hpp"

namespace runner {

test_result status_result(int code) {
    if (code == 0) return std::nullopt;
    return "the test returned a termination value with a non-zero status code (" +
           std::to_string(code) + ") which indicates a failure";
}

}  // namespace runner
