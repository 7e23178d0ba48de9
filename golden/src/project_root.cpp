// The one file compiled with the project root: each suite program (the real one
// and the end-to-end tests' copy) links its own compilation of it.
#include "golden/project_root.hpp"

#include <cstdlib>

#ifndef GOLDEN_ROOK_PROJECT_ROOT
#error "GOLDEN_ROOK_PROJECT_ROOT must name the project root"
#endif

namespace golden {

std::filesystem::path project_root_from(const char* root_value) {
    if (root_value == nullptr || *root_value == '\0') {
        return std::filesystem::path(GOLDEN_ROOK_PROJECT_ROOT);
    }
    return std::filesystem::absolute(root_value);
}

std::filesystem::path project_root() {
    return project_root_from(std::getenv("GOLDEN_ROOK_PROJECT_ROOT"));
}

}  // namespace golden
