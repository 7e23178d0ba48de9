#include "common/random_names.hpp"

#include <string_view>

namespace common {
namespace {

constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

random_names::random_names() : engine_(std::random_device{}()) {}

std::string random_names::next(std::size_t length) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string name;
    name.reserve(length);
    for (std::size_t i = 0; i < length; ++i) name += alphabet[pick(engine_)];
    return name;
}

}  // namespace common
