#include "execution/test_thread.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>
#include <variant>

#include "capture/backtrace.hpp"
#include "capture/exception_text.hpp"
#include "capture/failure_text.hpp"
#include "capture/sink.hpp"
#include "capture/thread_name.hpp"
#include "cli/number.hpp"
#include "execution/native_thread.hpp"
#include "execution/settle.hpp"
#include "runner/check.hpp"
#include "settings/variables.hpp"

namespace runner::execution {
namespace {

// Calls the test function and writes the failure text when it fails. Failures
// that do not come from a check carry the test's own position.
test_ending call_test(const test_entry& entry) {
    try {
        if (test_result result = entry.run()) {
            capture::write_failure({capture::position_text(entry.desc), *result, {}});
            return {true, std::move(*result)};
        }
        return {false, std::nullopt};
    } catch (const test_failure& failure) {
        capture::write_failure({capture::position_text(failure.where()), failure.message(),
                                failure.frames(), failure.details()});
        return {true, failure.message()};
    } catch (...) {
        // An exception that escaped the test: named by its type and what(), at
        // the test's own position.
        capture::exception_description escaped = capture::handled_exception();
        capture::write_failure({capture::position_text(entry.desc),
                                "test ended by an exception: " + capture::exception_text(escaped),
                                {}});
        if (escaped.what) return {true, std::move(escaped.what)};
        return {true, std::nullopt, std::move(escaped.type)};
    }
}

}  // namespace

void run_test(const test_job& job, completion_slot& slot) noexcept {
    try {
        const test_entry& entry = *job.entry;
        auto target = job.capture ? std::make_shared<capture::buffer>() : nullptr;
        test_ending ending;
        std::chrono::nanoseconds elapsed{0};
        {
            capture::scoped_target scope(target);
            const auto start = std::chrono::steady_clock::now();
            ending = call_test(entry);
            elapsed = std::chrono::steady_clock::now() - start;
        }
        std::optional<std::chrono::nanoseconds> duration;
        if (job.time->has_value()) duration = elapsed;
        results::outcome result = settle(entry.desc, ending, duration, *job.time);
        std::string output = target ? target->contents() : std::string();
        if (target) {
            for (const capture::output_span& diff : target->diffs()) {
                result.diffs.push_back({diff.offset, diff.length});
            }
            if (result.kind == results::outcome_kind::failed) {
                capture::written_failure failure = target->last_failure();
                result.message = std::move(failure.message);
                result.summary = std::move(failure.summary);
                result.failure_text = std::move(failure.text);
            }
        }
        // Nothing below allocates: the record takes everything or keeps its own
        // failure.
        completion_record& record = slot.record();
        record.result = std::move(result);
        record.duration = duration;
        record.output = std::move(output);
        record.elapsed = elapsed;
    } catch (...) {
        // Only allocation fails here (the test's own failures are caught in
        // call_test, also when writing their failure text runs out of memory and
        // throws from there): the slot's record says so.
    }
    job.channel->send(slot);
}

namespace {

// The least stack a test thread gets, whatever RUNNER_MIN_STACK asks for: what
// the runner itself needs to run a test and write its failure text, with room
// for the test's own frames. A check that fails with RUNNER_BACKTRACE=1 took
// 22 KiB (g++ 12 -O2 on x86-64, the thread's static TLS included); sanitizers
// make every frame several times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t minimum_test_stack = std::size_t{1024} * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::size_t minimum_test_stack = std::size_t{1024} * 1024;
#else
constexpr std::size_t minimum_test_stack = std::size_t{64} * 1024;
#endif
#else
constexpr std::size_t minimum_test_stack = std::size_t{64} * 1024;
#endif

}  // namespace

std::size_t test_stack_size(const settings::env_lookup& env) {
    const auto value = settings::text_value(env, settings::min_stack_variable);
    if (!value) return default_stack_size;
    const auto bytes = cli::parse_u64(*value);
    const auto* parsed = std::get_if<std::uint64_t>(&bytes);
    if (parsed == nullptr || *parsed > SIZE_MAX) return default_stack_size;
    return static_cast<std::size_t>(*parsed);
}

struct test_thread::state {
    explicit state(const test_job& j) : job(j), slot(j.index) {}
    test_job job;
    completion_slot slot;
    native_thread thread;
    bool joined = false;
};

namespace {
void test_thread_main(void* arg) {
    auto* s = static_cast<test_thread::state*>(arg);
    try {
        capture::set_started_thread_name(s->job.entry->desc.name);
    } catch (...) {
        // Out of memory for the name: the test runs under the thread's own name.
    }
    run_test(s->job, s->slot);
}
}  // namespace

test_thread::test_thread(std::unique_ptr<state> s) : state_(std::move(s)) {}
test_thread::test_thread(test_thread&& other) noexcept = default;

test_thread& test_thread::operator=(test_thread&& other) noexcept {
    if (this != &other) {
        if (state_ && !state_->joined) join();
        state_ = std::move(other.state_);
    }
    return *this;
}

test_thread::~test_thread() {
    if (state_ && !state_->joined) join();
}

std::optional<test_thread> test_thread::start(const test_job& job, std::error_code& error) {
    auto s = std::make_unique<state>(job);
    const std::size_t stack = std::max(job.stack_size, minimum_test_stack);
    if (const std::error_code failed = s->thread.start(stack, test_thread_main, s.get())) {
        error = failed;
        return std::nullopt;
    }
    return test_thread(std::move(s));
}

void test_thread::join() {
    if (!state_ || state_->joined) return;
    state_->thread.join();
    state_->joined = true;
}

}  // namespace runner::execution
