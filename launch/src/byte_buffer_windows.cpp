// Memory for byte_buffer on Windows: the C heap, where a block that cannot grow
// in place is copied into a larger one.
#include <cstdlib>

#include "memory_block.hpp"

namespace launch::memory_block {

std::size_t granularity() {
    return 4096;
}

void* allocate(std::size_t size) {
    return std::malloc(size);
}

void* grow(void* block, std::size_t, std::size_t new_size) {
    return std::realloc(block, new_size);
}

void release(void* block, std::size_t) noexcept {
    std::free(block);
}

}  // namespace launch::memory_block
