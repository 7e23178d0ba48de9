// Starting threads from a test so that their output is captured with the test's.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

namespace runner {

namespace detail {
// The calling thread's capture target (empty when its output is not captured),
// and the way to make another thread write to the same target.
std::shared_ptr<void> current_capture();
void adopt_capture(std::shared_ptr<void> target);
}  // namespace detail

// Like std::thread(f, args...), but the new thread's printed output goes where
// the calling thread's goes.
template <class F, class... Args>
std::thread spawn_thread(F&& f, Args&&... args) {
    return std::thread([target = detail::current_capture(), fn = std::forward<F>(f),
                        tup = std::make_tuple(std::forward<Args>(args)...)]() mutable {
        detail::adopt_capture(std::move(target));
        std::apply(std::move(fn), std::move(tup));
    });
}

}  // namespace runner
