// What a test's thread sends to the runner when the test has ended, and the
// channel that carries it: many senders, one receiver, timed receives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "execution/outcome.hpp"

namespace runner::execution {

struct completion_record {
    std::size_t test = 0;  // index in the dispatch order
    outcome result;
    std::optional<std::chrono::nanoseconds> duration;  // only when times are measured
    std::string output;
    std::chrono::nanoseconds elapsed{0};  // always measured; zero for an ignored test
};

class completion_channel {
  public:
    void send(completion_record record) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(record));
        }
        ready_.notify_one();
    }

    completion_record receive() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty(); });
        return pop();
    }

    // Waits until a record arrives or the deadline passes.
    std::optional<completion_record> receive_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) {
            return std::nullopt;
        }
        return pop();
    }

  private:
    completion_record pop() {
        completion_record record = std::move(queue_.front());
        queue_.pop_front();
        return record;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<completion_record> queue_;
};

}  // namespace runner::execution
