/*
 * Builds one string per argument, leaving out argv's closing null pointer.
 */
#include "execution/command_line.hpp"

namespace runner::execution {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace runner::execution
