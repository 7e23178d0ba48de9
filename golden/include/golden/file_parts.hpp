// Files written a part at a time: a transcript's commands each own the bytes
// of their expected lines, and the update and review modes replace only the
// parts that differ, every other byte of the file as it was read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golden {

// A part of a file: the bytes [offset, offset + length) of `whole`, the file
// as the suite read it, and the line where the part belongs (the command's).
struct file_part {
    std::shared_ptr<const std::string> whole;
    std::size_t offset = 0;
    std::size_t length = 0;
    unsigned line = 0;
};

// A part and what is to stand there instead.
struct part_replacement {
    const file_part* part = nullptr;
    std::string_view content;
};

// `whole` with each part's bytes replaced by its content, every other byte
// kept. The parts lie in `whole`, do not overlap, and may come in any order.
// Throws std::invalid_argument for parts that lie outside `whole` or overlap.
std::string with_parts(std::string_view whole, std::vector<part_replacement> parts);

}  // namespace golden
