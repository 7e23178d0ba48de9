// The print facility. While a test's output is captured, text printed here (and
// through std::cout and std::cerr) from the test's thread, or from threads it
// started with runner::spawn_thread, goes to the test's captured output.
#pragma once

#include <string_view>

namespace runner {

void print(std::string_view text);   // standard output
void eprint(std::string_view text);  // standard error

}  // namespace runner
