// Tests in a second source file: nothing to list in main, they register
// themselves.
#include <algorithm>
#include <string>
#include <vector>

#include "runner/runner.hpp"

RUNNER_TEST(text_reversed_twice_is_the_text) {
    const std::string text = "rook";
    std::string twice(text.rbegin(), text.rend());
    twice.assign(twice.rbegin(), twice.rend());
    runner::assert_eq(twice, text, "reversing twice must give the text back");
}

RUNNER_TEST(words_sort_alphabetically) {
    std::vector<std::string> words{"rook", "golden"};
    std::sort(words.begin(), words.end());
    runner::assert_eq(words, std::vector<std::string>{"golden", "rook"});
    runner::assert_lt(words.front(), words.back());
}
