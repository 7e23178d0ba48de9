// Blocks of memory for byte_buffer, from the system: one source file per platform.
#pragma once

#include <cstddef>

namespace launch::memory_block {

// The size blocks are made in multiples of (a page).
std::size_t granularity();
// A new block of `size` bytes (a multiple of the granularity), readable and
// writable; nullptr when the system has none to give.
void* allocate(std::size_t size);
// `block` (of `old_size` bytes) grown to `new_size`, its bytes kept: in place or
// moved by remapping its pages where the system can, copied elsewhere; nullptr
// when it cannot grow, and `block` stays as it was then.
void* grow(void* block, std::size_t old_size, std::size_t new_size);
void release(void* block, std::size_t size) noexcept;

}  // namespace launch::memory_block
