// Temporary minimal runner: every test in registry order, each on a thread of
// its own named after it, with its output captured. Replaced by the full run loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "capture/failure_text.hpp"
#include "capture/sink.hpp"
#include "runner/check.hpp"
#include "runner/main.hpp"
#include "runner/text.hpp"

namespace runner {

std::vector<std::string> arguments_from(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

void runner_main(const std::vector<std::string>&, const test_registry& registry) {
    capture::install_stream_hook();
    const auto start = std::chrono::steady_clock::now();
    std::size_t passed = 0, failed = 0;
    std::string failures;
    std::printf("\nrunning %zu tests\n", registry.size());
    for (const auto& entry : registry) {
        auto target = std::make_shared<capture::buffer>();
        bool ok = false;
        std::thread([&] {
            capture::set_thread_name(entry.desc.name);
            capture::scoped_target scope(target);
            try {
                auto result = entry.run();
                if (result) {
                    capture::write_failure({entry.desc.source_path, *result, {}});
                } else {
                    ok = true;
                }
            } catch (const test_failure& f) {
                capture::write_failure({std::string(f.where().file) + ":" +
                                            std::to_string(f.where().line) + ":" +
                                            std::to_string(f.where().column),
                                        f.message(), f.frames()});
            }
        }).join();
        std::printf("test %s ... %s\n", entry.desc.name.c_str(), ok ? "ok" : "FAILED");
        if (ok) {
            ++passed;
        } else {
            ++failed;
            failures += "---- " + entry.desc.name + " stdout ----\n" +
                        utf8_lossy(target->contents()) + "\n";
        }
    }
    if (failed != 0)
        std::printf("\nfailures:\n\n%s", failures.c_str());
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "\ntest result: %s. %zu passed; %zu failed; 0 ignored; 0 measured; 0 filtered "
        "out; finished in %.2fs\n\n",
        failed ? "FAILED" : "ok", passed, failed, secs);
    std::fflush(stdout);
    if (failed != 0)
        std::_Exit(exit_failure);
}

}  // namespace runner
