/*
 * Writes a buffer by dropping what each call wrote from the front of the view until nothing is
 * left; an empty buffer makes no call.
 */
#include "common/write_all.hpp"

#include <cerrno>

#include <unistd.h>
namespace common {

std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            return {written < 0 ? failed_write_error() : EIO, std::generic_category()};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace common
