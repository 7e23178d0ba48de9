// What a test's thread sends to the runner when the test has ended, the channel
// that carries it (many senders, one receiver, timed receives), and the clock
// that the run loop times its long-running notices by.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "results/outcome.hpp"

namespace runner::execution {

struct completion_record {
    std::size_t test = 0;  // index in the dispatch order
    results::outcome result;
    std::optional<std::chrono::nanoseconds> duration;  // only when times are measured
    std::string output;
    std::chrono::nanoseconds elapsed{0};  // always measured; zero for an ignored test
};

// A completion record whose place in the channel is allocated before the test
// runs, so that sending it allocates nothing: a test that ends while memory is
// exhausted still reports. Until its owner fills it in, it says that the test's
// end could not be settled.
class completion_slot {
  public:
    explicit completion_slot(std::size_t test) : node_(1) {
        node_.front().test = test;
        node_.front().result = {results::outcome_kind::failed_with_message,
                                "the runner ran out of memory while ending this test"};
    }

    completion_record& record() { return node_.front(); }

  private:
    friend class completion_channel;
    std::list<completion_record> node_;  // one record until sent, then none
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

    // Sends the slot's record without allocating; the slot is empty afterwards.
    void send(completion_slot& slot) {
        {
            std::lock_guard lock(mutex_);
            queue_.splice(queue_.end(), slot.node_);
        }
        ready_.notify_one();
    }

    completion_record receive() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty(); });
        return pop();
    }

    // Waits until a record arrives, the deadline passes (none: no time limit) or
    // wake() is called; nothing in the last two cases.
    std::optional<completion_record> receive_until(
        std::optional<std::chrono::steady_clock::time_point> deadline) {
        std::unique_lock lock(mutex_);
        const auto ready = [&] { return !queue_.empty() || woken_; };
        if (deadline) {
            ready_.wait_until(lock, *deadline, ready);
        } else {
            ready_.wait(lock, ready);
        }
        woken_ = false;
        if (queue_.empty()) return std::nullopt;
        return pop();
    }

    // Ends the current timed receive early, or the next one when none is waiting.
    void wake() {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        ready_.notify_one();
    }

  private:
    completion_record pop() {
        completion_record record = std::move(queue_.front());
        queue_.pop_front();
        return record;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::list<completion_record> queue_;
    bool woken_ = false;
};

// What the run loop times the long-running notices by: the steady clock, or a
// clock of a test's own that moves only when the test says.
class notice_clock {
  public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~notice_clock() = default;
    virtual time_point now() = 0;
    // Waits for the next record until `deadline` of this clock (none: no time
    // limit). Nothing when the deadline has passed; it may also return nothing
    // earlier, after which the loop looks at now() again and waits anew.
    virtual std::optional<completion_record> receive_until(completion_channel& channel,
                                                           std::optional<time_point> deadline) = 0;
};

class steady_notice_clock final : public notice_clock {
  public:
    time_point now() override { return std::chrono::steady_clock::now(); }
    std::optional<completion_record> receive_until(completion_channel& channel,
                                                   std::optional<time_point> deadline) override {
        return channel.receive_until(deadline);
    }
};

}  // namespace runner::execution
