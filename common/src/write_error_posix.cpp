// The failed write's error on POSIX systems: errno as the write left it.
#include <cerrno>

#include "common/write_all.hpp"

namespace common {

int failed_write_error() {
    return errno;
}

}  // namespace common
