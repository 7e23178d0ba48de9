// The floor of a runner that gives each test a thread of its own: N tests, each
// run on a new named thread with a 2 MiB stack (the runner's default), its output
// captured into a string, its result handed over to the main thread through a
// mutex, a condition variable and a queue, one result line written to standard
// output, and the thread joined once the next tests have started (its end then
// holds up nothing); at most THREADS tests at once. No filters, no report forms,
// no timing: what any such runner must do per test, and no more.
//
// usage: thread_floor N trivial|print THREADS
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

struct record {
    std::size_t test = 0;
    std::string output;
};

struct channel {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<record> queue;
};

struct test_start {
    std::size_t index = 0;
    bool print = false;
    channel* results = nullptr;
};

const std::string one_kib = [] {
    std::string text(1023, 'x');
    text += '\n';
    return text;
}();

void* test_main(void* argument) {
    const test_start start = *static_cast<test_start*>(argument);
    delete static_cast<test_start*>(argument);
    char name[16];
    std::snprintf(name, sizeof name, "s_%07zu", start.index);
    pthread_setname_np(pthread_self(), name);
    record done{start.index, {}};
    if (start.print) done.output += one_kib;
    {
        std::lock_guard lock(start.results->mutex);
        start.results->queue.push_back(std::move(done));
    }
    start.results->ready.notify_one();
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s N trivial|print THREADS\n", argv[0]);
        return 2;
    }
    const std::size_t count = std::strtoull(argv[1], nullptr, 10);
    const bool print = std::string(argv[2]) == "print";
    const std::size_t threads = std::max(1UL, std::strtoul(argv[3], nullptr, 10));
    channel results;
    std::vector<pthread_t> running(count);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::size_t{2} * 1024 * 1024);
    std::size_t started = 0;
    std::size_t finished = 0;
    std::size_t passed = 0;
    std::optional<std::size_t> ending;  // reported, its thread not yet joined
    while (finished < count) {
        while (started < count && started - finished < threads) {
            auto* start = new test_start{started, print, &results};
            if (pthread_create(&running[started], &attributes, test_main, start) != 0) {
                std::fprintf(stderr, "cannot start a thread\n");
                return 1;
            }
            ++started;
        }
        if (ending) pthread_join(running[*ending], nullptr);
        record done;
        {
            std::unique_lock lock(results.mutex);
            results.ready.wait(lock, [&] { return !results.queue.empty(); });
            done = std::move(results.queue.front());
            results.queue.pop_front();
        }
        ++finished;
        ++passed;
        std::printf("test s_%07zu ... ok\n", done.test);
        std::fflush(stdout);
        ending = done.test;
    }
    if (ending) pthread_join(running[*ending], nullptr);
    pthread_attr_destroy(&attributes);
    std::printf("%zu passed, 0 failed\n", passed);
    return 0;
}
