// What the process handle does the same on every system: moving it, and
// forgetting the program when the handle goes.
#include <optional>
#include <utility>

#include "launch/process.hpp"

namespace launch {

process::process(process&& other) noexcept
    : id_(std::exchange(other.id_, -1)),
      ended_(std::exchange(other.ended_, std::nullopt)),
      in_(std::move(other.in_)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

process& process::operator=(process&& other) noexcept {
    if (this != &other) {
        forget();
        id_ = std::exchange(other.id_, -1);
        ended_ = std::exchange(other.ended_, std::nullopt);
        in_ = std::move(other.in_);
        out_ = std::move(other.out_);
        err_ = std::move(other.err_);
    }
    return *this;
}

process::~process() {
    forget();
}

}  // namespace launch
