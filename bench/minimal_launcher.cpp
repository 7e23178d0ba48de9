// The floor of the suite's cost: a minimal launcher that makes the suite's tool
// runs with the same parallelism (every scenario at once on a thread of its own,
// each scenario's runs in order) in fresh sandbox homes laid out like the suite's,
// with the suite's own process handle (posix_spawn), and checks nothing. Streams
// go to /dev/null.
//
// minimal_launcher TOOL
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "launch/process.hpp"

namespace {

namespace fs = std::filesystem;

using run = std::vector<std::string>;  // "bash" runs a shell line; anything else is tool arguments

void run_to_end(const std::string& program, std::vector<std::string> args, const fs::path& home,
                const std::string& tool) {
    launch::options what{program,
                         std::move(args),
                         {{"HOME", home.native()}, {"ROOK", tool}, {"LIVE", tool + " live"}}};
    what.in = what.out = what.err = launch::stream_setting::null();
    launch::process::start(what).release();
}

void scenario(const std::string& tool, const std::vector<run>& runs) {
    std::string pattern = (fs::temp_directory_path() / ".tmpXXXXXX").native();
    const fs::path home = ::mkdtemp(pattern.data());
    for (const char* dir : {"rookery", "status", "pulses", "logs_latest"}) {
        fs::create_directories(home / ".claude/hollowtree" / dir);
    }
    std::ofstream(home / ".claude/settings.json")
        << R"({"env":{"ROOK":")" << tool << R"(","LIVE":")" << tool << R"( live"},"hooks":{}})";
    for (const run& r : runs) {
        if (r.front() == "bash") {
            run_to_end("bash", {"-c", r[1] + tool + r[2]}, home, tool);
        } else {
            run_to_end(tool, r, home, tool);
        }
    }
    fs::remove_all(home);
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc != 2) throw std::runtime_error("usage: minimal_launcher TOOL");
    const std::string tool = argv[1];
    // The nine scenarios' runs, in the suite's order within each scenario.
    const std::vector<std::vector<run>> scenarios = {
        {{"cleanup-session"}},
        {{"setup", "recvr"},
         {"bash", "echo 'hello world' | ", " deliver recvr senderid"},
         {"stop", "recvr"}},
        {{"bash", "echo 'msg' | ", " deliver nosuchid fromid"}},
        {{"list"}},
        {{"session-resume"}},
        {{"setup", "testid"}},
        {{"stop", "--all"}},
        {{"stop", "nosuchid"}},
        {{"foobar"}},
    };
    std::vector<std::thread> threads;
    for (const auto& runs : scenarios) {
        threads.emplace_back([&, runs] { scenario(tool, runs); });
    }
    for (auto& thread : threads) thread.join();
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "minimal launcher: %s\n", error.what());
    return 1;
}
