// The synthetic suite's trivial tests registered with GoogleTest, as the
// reference for the runner's per-test cost.
//
// usage: scale_gtest N [gtest options...]
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

class trivial_test : public testing::Test {
  public:
    void TestBody() override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s N [gtest options...]\n", argv[0]);
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    for (long i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "scale_%07ld", i);
        testing::RegisterTest("scale", name, nullptr, nullptr, __FILE__, __LINE__,
                              []() -> testing::Test* { return new trivial_test; });
    }
    argv[1] = argv[0];  // gtest sees its own options only
    int rest = argc - 1;
    testing::InitGoogleTest(&rest, argv + 1);
    return RUN_ALL_TESTS();
}
