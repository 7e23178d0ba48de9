// Step failures, and the system's errors as they read in them.
#include "golden/step_failure.hpp"

#include <cerrno>

#include "common/os_error.hpp"
#include "golden/platform.hpp"
#include "runner/text.hpp"

namespace golden {

namespace {

// Short names of the error kinds that the engine's operations meet.
std::string_view error_kind(int code) {
    // Codes that call for the same response share one name, as EACCES and EPERM do.
    switch (code) {
        case ENOENT:
            return "not found";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EEXIST:
            return "already exists";
        case ENOTDIR:
            return "not a directory";
        case EISDIR:
            return "is a directory";
        case EROFS:
            return "read-only file system";
        case ENOSPC:
#ifdef EDQUOT  // not every system has disk quotas
        // A used-up quota reads the same as a full disk.
        case EDQUOT:
#endif
            return "storage full";
        case ENOEXEC:
            return "executable format error";
        case ENAMETOOLONG:
            return "invalid file name";
        case ELOOP:
            return "file system loop";
        case ETXTBSY:
            return "executable file busy";
        case EMFILE:
        case ENFILE:
            return "too many open files";
        case ENOMEM:
            return "out of memory";
        case EAGAIN:
            return "resource busy";
        default:
            return "other error";
    }
}

}  // namespace

std::string describe(const std::error_code& error, const fs::path* path) {
    std::string text = error.message();
    // The cases of error_kind are errno values. A code from another category, such as the one for
    // iostream errors, has its own numbering and would pick an unrelated name, so it keeps its
    // bare message.
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        text += " " + common::os_error_note(error.value(), error_kind(error.value()));
    }
    // A file name may hold bytes that are not UTF-8, hence the lossy conversion.
    if (path != nullptr) text += " at " + runner::utf8_lossy(path_text(*path));
    return text;
}

// Uses the code alone: the text given to the exception, such as the one create_temporary_file
// adds, does not appear in the result.
std::string describe(const std::system_error& error) {
    return describe(error.code());
}

// Passes `where` on unchanged, so the failure carries the position its caller gave.
void step_failed(std::string_view text, std::string_view description, source_position where) {
    runner::fail(std::string(text) + ": " + std::string(description), where);
}

void generic_step_failed(std::string_view description, source_position where) {
    step_failed(generic_step_text, description, where);
}

}  // namespace golden
