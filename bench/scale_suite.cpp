// A synthetic suite on the runner library: N trivial tests, or N tests that each
// print 1 KiB through the print facility (captured while capture is on).
//
// usage: scale_suite N trivial|print [runner options...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/runner.hpp"

namespace {

const std::string one_kib = [] {
    std::string text(1023, 'x');
    text += '\n';
    return text;
}();

void trivial() {}
void print_one_kib() {
    runner::print(one_kib);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s N trivial|print [runner options...]\n", argv[0]);
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    const std::string mode = argv[2];
    if (count < 0 || (mode != "trivial" && mode != "print")) {
        std::fprintf(stderr, "usage: %s N trivial|print [runner options...]\n", argv[0]);
        return 2;
    }
    runner::test_registry registry;
    registry.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "scale_%07ld", i);
        runner::test_description desc;
        desc.name = name;
        desc.source_path = "bench/scale_suite.cpp";
        registry.push_back(
            {std::move(desc), runner::wrap(mode == "print" ? print_one_kib : trivial)});
    }
    std::vector<std::string> args = runner::arguments_from(argc, argv);
    args.erase(args.begin() + 1, args.begin() + 3);  // the runner sees its own options only
    runner::runner_main(args, registry);
    return runner::exit_success;
}
