// UTF-8 helpers shared by the runner and its suites.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// True when `bytes` is well-formed UTF-8.
bool is_utf8(std::string_view bytes);

// Decodes `bytes` as UTF-8, replacing each ill-formed sequence by U+FFFD by the
// practice of substituting maximal subparts. Never fails.
std::string utf8_lossy(std::string_view bytes);

}  // namespace runner
