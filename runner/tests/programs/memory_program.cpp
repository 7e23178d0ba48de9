// A suite built on the runner whose tests exhaust memory for the runner's own
// work after them: each test makes every later allocation of its own thread fail
// (the operator new of this program), so that settling and sending its outcome
// run out of memory.
#include <cstdlib>
#include <new>

#include "runner/runner.hpp"

namespace {

// Set by a test on its own thread: from then on every allocation of that thread
// fails.
thread_local bool allocations_fail = false;

void* allocate(std::size_t size) {
    if (allocations_fail) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

// Passes, with captured output that the runner must copy after the body.
void prints_then_exhausts_memory() {
    runner::print("printed before memory ran out\n");
    allocations_fail = true;
}

// Fails once memory is exhausted: its failure text cannot be written.
void fails_after_exhausting_memory() {
    allocations_fail = true;
    runner::fail("this failure cannot be allocated");
}

void passes() {}

runner::test_entry make(const char* name, void (*fn)()) {
    runner::test_entry entry;
    entry.desc.name = name;
    entry.desc.source_path = "runner/tests/programs/memory_program.cpp";
    entry.desc.start_line = 1;
    entry.desc.start_col = 1;
    entry.desc.end_line = 1;
    entry.desc.end_col = 1 + static_cast<unsigned>(entry.desc.name.size());
    entry.run = runner::wrap(fn);
    return entry;
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

// The whole family of the plain forms is replaced, so that every allocation
// pairs with its own release (the sanitizers check that).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (allocations_fail) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (allocations_fail) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

int main(int argc, char** argv) {
    const runner::test_registry registry = {
        make("fails_after_exhausting_memory", fails_after_exhausting_memory),
        make("passes", passes),
        make("prints_then_exhausts_memory", prints_then_exhausts_memory),
    };
    runner::runner_main(runner::arguments_from(argc, argv), registry);
    return runner::exit_success;
}
