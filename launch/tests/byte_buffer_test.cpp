// The buffer that holds an output stream: bytes written into its room stay where
// they were written, in order, through every growth; copies and moves; a size
// that cannot be had.
#include "launch/byte_buffer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

std::uint8_t pattern(std::size_t at) {
    return static_cast<std::uint8_t>((at * 131 + at / 4096) & 0xff);
}

// Writes `count` bytes of the pattern after those held, as a read would.
void append_pattern(launch::byte_buffer& buffer, std::size_t count) {
    std::uint8_t* room = buffer.reserve_more(count);
    for (std::size_t i = 0; i < count; ++i) room[i] = pattern(buffer.size() + i);
    buffer.commit(count);
}

TEST(ByteBuffer, BytesWrittenIntoItsRoomSurviveEveryGrowthInOrder) {
    // Reads of uneven sizes, through the first block, several doublings and past
    // the size at which large pages are asked for.
    launch::byte_buffer buffer;
    const std::vector<std::size_t> reads{1, 4095, 65536, 7, 300000, 1 << 20, 3 << 20, 12345};
    std::size_t total = 0;
    for (const std::size_t count : reads) {
        append_pattern(buffer, count);
        total += count;
        ASSERT_EQ(buffer.size(), total);
    }
    for (std::size_t at = 0; at < total; ++at) {
        ASSERT_EQ(buffer.data()[at], pattern(at)) << "byte " << at;
    }
}

TEST(ByteBuffer, RoomThatIsThereIsGivenAgainWithoutMoving) {
    launch::byte_buffer buffer(std::string_view("abc"));
    std::uint8_t* room = buffer.reserve_more(10);
    EXPECT_EQ(room, buffer.data() + 3);
    const std::size_t free_bytes = buffer.room();
    EXPECT_GE(free_bytes, 10u);
    std::memcpy(room, "de", 2);
    buffer.commit(2);
    EXPECT_EQ(buffer.room(), free_bytes - 2);
    EXPECT_EQ(buffer.reserve_more(5), buffer.data() + 5);
    EXPECT_EQ(buffer.text(), "abcde");
    buffer.truncate(4);
    EXPECT_EQ(buffer.text(), "abcd");
    buffer.truncate(10);
    EXPECT_EQ(buffer.text(), "abcd");
    buffer.clear();
    EXPECT_TRUE(buffer.empty());
}

TEST(ByteBuffer, CopiesHoldTheirOwnBytesAndMovesLeaveTheSourceEmpty) {
    launch::byte_buffer original(std::string_view("held\0bytes", 10));
    launch::byte_buffer copy = original;
    append_pattern(copy, 100);
    EXPECT_EQ(original.text(), std::string_view("held\0bytes", 10));
    EXPECT_EQ(copy.size(), 110u);
    EXPECT_NE(copy.data(), original.data());

    launch::byte_buffer moved = std::move(copy);
    EXPECT_EQ(moved.size(), 110u);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is checked
    copy = original;
    EXPECT_EQ(copy, original);
    moved = std::move(copy);
    EXPECT_EQ(moved, original);
    EXPECT_EQ(launch::byte_buffer(), launch::byte_buffer(std::string_view()));
}

TEST(ByteBuffer, ASizeThatCannotBeHadThrowsBadAllocAndKeepsWhatIsHeld) {
    launch::byte_buffer buffer(std::string_view("kept"));
    EXPECT_THROW(buffer.reserve_more(std::numeric_limits<std::size_t>::max() - 2), std::bad_alloc);
    EXPECT_THROW(buffer.reserve_more(std::size_t{1} << 62), std::bad_alloc);
    EXPECT_EQ(buffer.text(), "kept");
}

}  // namespace
