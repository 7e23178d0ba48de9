// The bytes of one output stream, held in one block of memory that grows in place.
//
// Reading a large output into a vector costs each byte twice or more: once into
// the vector, and again at every growth, which also faults in a fresh block of
// pages each time. A byte_buffer is filled where it stands (reserve, read into
// the room, commit), and on Linux growing it remaps its pages to a larger range
// instead of copying them, so every byte past the first block is written once, by
// the read that brings it, and every page is faulted in once. The first block,
// which holds most outputs whole, is the C heap's, and is copied once if the
// buffer outgrows it. Elsewhere growing may copy.
// The bytes stay contiguous, so comparing, diffing and writing them needs no copy.
// A buffer is a value: a copy holds bytes of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace launch {

class byte_buffer {
  public:
    byte_buffer() = default;
    // A buffer holding a copy of `bytes`.
    explicit byte_buffer(std::string_view bytes);
    byte_buffer(byte_buffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    byte_buffer& operator=(byte_buffer&& other) noexcept;
    // Copies hold their own bytes.
    byte_buffer(const byte_buffer& other) : byte_buffer(other.text()) {}
    byte_buffer& operator=(const byte_buffer& other) {
        if (this != &other) *this = byte_buffer(other);
        return *this;
    }
    ~byte_buffer();

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    // The same bytes as characters.
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

    // Room for at least `count` more bytes after those held, where the caller
    // may write them before commit(). Throws std::bad_alloc when the memory
    // cannot be had; what is held stays then.
    std::uint8_t* reserve_more(std::size_t count);
    // How many bytes fit after those held without a growth.
    std::size_t room() const { return capacity_ - size_; }
    // Counts `count` bytes written into the room that reserve_more() gave as held.
    void commit(std::size_t count) { size_ += count; }
    // Keeps the first `size` bytes (no more than are held).
    void truncate(std::size_t size) {
        if (size < size_) size_ = size;
    }
    void clear() { size_ = 0; }

    friend bool operator==(const byte_buffer& left, const byte_buffer& right) {
        return left.text() == right.text();
    }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace launch
