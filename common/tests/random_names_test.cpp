// The random names of the files the runner makes beside others.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/random_names.hpp"

namespace common {
namespace {

TEST(RandomNames, HaveTheAskedLengthAndOnlyLowerCaseLettersAndDigits) {
    random_names names;
    for (const std::size_t length : {0u, 1u, 10u, 64u}) {
        const std::string name = names.next(length);
        EXPECT_EQ(name.size(), length);
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos)
            << name;
    }
}

// Ten characters of 36 give 36^10 names: a repeat among a few thousand, from
// one source or from two made one after the other, means the names are not
// random (a fixed seed, a character that never changes).
TEST(RandomNames, DoNotRepeatWithinOneSourceOrAcrossSources) {
    std::set<std::string> seen;
    for (int source = 0; source < 2; ++source) {
        random_names names;
        for (int i = 0; i < 2000; ++i) {
            const std::string name = names.next(10);
            EXPECT_TRUE(seen.insert(name).second) << "repeated: " << name;
        }
    }
}

// Every letter and digit turns up: no part of the alphabet is left out.
TEST(RandomNames, UseTheWholeAlphabet) {
    random_names names;
    const std::string many = names.next(4000);
    for (const char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789")) {
        EXPECT_NE(many.find(c), std::string::npos) << c;
    }
}

}  // namespace
}  // namespace common
