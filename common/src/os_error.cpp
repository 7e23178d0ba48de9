/*
 * Formats an error number as a note; an empty kind leaves out the comma too.
 */
#include "common/os_error.hpp"

namespace common {

std::string os_error_note(int code, std::string_view kind) {
    std::string note = "(os error " + std::to_string(code);
    if (!kind.empty()) note.append(", ").append(kind);
    return note + ")";
}

}  // namespace common
