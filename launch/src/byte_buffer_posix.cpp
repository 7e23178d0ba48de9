// Memory for byte_buffer on POSIX systems: small blocks from the C heap, larger
// ones anonymous mappings. On Linux a mapping grows by remapping its pages
// (mremap), so its bytes are never copied; blocks of 2 MiB and more ask for huge
// pages. A block leaves the heap at its first growth past the heap's part,
// copying at most that part once.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "memory_block.hpp"

// ThreadSanitizer does not follow pages that mremap moves: what it saw at their
// old address would count for a later mapping there. Its builds grow by copying.
#if defined(__SANITIZE_THREAD__)
#define LAUNCH_REMAP 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LAUNCH_REMAP 0
#endif
#endif
#if !defined(LAUNCH_REMAP)
#ifdef __linux__
#define LAUNCH_REMAP 1
#else
#define LAUNCH_REMAP 0
#endif
#endif

namespace launch::memory_block {

std::size_t granularity() {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

// Blocks below this size come from the C heap: most outputs are a few bytes,
// and a mapping of their own costs two system calls, a fault per page touched
// and, in a process with other threads, a flush of their address translations
// when it is unmapped.
constexpr std::size_t heap_limit = std::size_t{128} << 10;

bool from_heap(std::size_t size) {
    return size < heap_limit;
}

void* mapping(std::size_t size) {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

// Large blocks ask for huge pages where the system has them: a fault then brings
// 2 MiB at once instead of a page, and faulting in fresh pages is most of what
// holding a large output costs.
void* large_pages(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
    if (size >= huge_page) ::madvise(block, size, MADV_HUGEPAGE);  // refused: small pages
#else
    (void)size;
#endif
    return block;
}

}  // namespace

void* allocate(std::size_t size) {
    if (from_heap(size)) return std::malloc(size);
    void* block = mapping(size);
    return block == nullptr ? nullptr : large_pages(block, size);
}

void* grow(void* block, std::size_t old_size, std::size_t new_size) {
    if (from_heap(new_size)) return std::realloc(block, new_size);
    if (from_heap(old_size)) {
        void* grown = allocate(new_size);
        if (grown == nullptr) return nullptr;
        std::memcpy(grown, block, old_size);
        std::free(block);
        return grown;
    }
#if LAUNCH_REMAP
    void* grown = ::mremap(block, old_size, new_size, MREMAP_MAYMOVE);
    return grown == MAP_FAILED ? nullptr : large_pages(grown, new_size);
#else
    void* grown = allocate(new_size);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, old_size);
    release(block, old_size);
    return grown;
#endif
}

void release(void* block, std::size_t size) noexcept {
    if (from_heap(size)) {
        std::free(block);
    } else {
        ::munmap(block, size);
    }
}

}  // namespace launch::memory_block
