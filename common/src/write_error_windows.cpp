// The failed write's error on Windows, where the C runtime calls a write to a
// pipe whose reader has gone an invalid argument.
#include <windows.h>

#include <cerrno>

#include "common/write_all.hpp"

namespace common {

int failed_write_error() {
    const DWORD error = GetLastError();
    if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) return EPIPE;
    return errno;
}

}  // namespace common
