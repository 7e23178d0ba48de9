// What byte_buffer does the same on every system: its growth policy and its moves.
#include "launch/byte_buffer.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "memory_block.hpp"

namespace launch {

namespace {

// The first block: a read's worth, so that small outputs take one block.
constexpr std::size_t first_capacity = 65536;

}  // namespace

byte_buffer::byte_buffer(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(reserve_more(bytes.size()), bytes.data(), bytes.size());
    commit(bytes.size());
}

byte_buffer& byte_buffer::operator=(byte_buffer&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) memory_block::release(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

byte_buffer::~byte_buffer() {
    if (data_ != nullptr) memory_block::release(data_, capacity_);
}

std::uint8_t* byte_buffer::reserve_more(std::size_t count) {
    if (capacity_ - size_ >= count) return data_ + size_;
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    const std::size_t page = memory_block::granularity();
    if (count > most / 2 || size_ > most / 2 - count) throw std::bad_alloc();
    // Doubling: what a growth costs (remapping, or a copy where the system cannot
    // remap) stays in proportion to what is held.
    std::size_t wanted = std::max({size_ + count, capacity_ * 2, first_capacity});
    wanted = (wanted + page - 1) / page * page;
    void* block = data_ == nullptr ? memory_block::allocate(wanted)
                                   : memory_block::grow(data_, capacity_, wanted);
    if (block == nullptr) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(block);
    capacity_ = wanted;
    return data_ + size_;
}

}  // namespace launch
