// Runs the flooding tool through the golden engine's program command, exactly as a
// scenario runs the tool, and checks that both streams arrived whole. Its own
// peak resident set is what the output throughput figure reports.
#include <cstdio>
#include <exception>

#include "golden/program_command.hpp"

int main(int argc, char** argv) try {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TOOL\n", argv[0]);
        return 2;
    }
    constexpr std::size_t stream_size = 256 * 1024 * 1024;
    const golden::program_result result = golden::program_command(argv[1]).run();
    if (result.exit_code() != 0 || result.out.size() != stream_size ||
        result.err.size() != stream_size) {
        std::fprintf(stderr, "flood run: exit code %d, %zu bytes out, %zu bytes err\n",
                     result.exit_code(), result.out.size(), result.err.size());
        return 1;
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "flood run: %s\n", error.what());
    return 1;
}
