// A small suite on the runner: two tests and the entry that runs them.
#include <string>

#include "runner/runner.hpp"

namespace {

void words_join_with_one_blank() {
    const std::string joined = std::string("golden") + " " + "rook";
    runner::assert_eq(joined, std::string("golden rook"));
}

void text_reversed_twice_is_the_text() {
    const std::string text = "rook";
    std::string twice(text.rbegin(), text.rend());
    twice.assign(twice.rbegin(), twice.rend());
    runner::assert_eq(twice, text, "reversing twice must give the text back");
}

runner::test_entry test(std::string name, void (*function)()) {
    runner::test_description desc;
    desc.name = std::move(name);
    desc.source_path = "example_suite.cpp";
    return {std::move(desc), runner::wrap(function)};
}

}  // namespace

int main(int argc, char** argv) {
    runner::runner_main(
        runner::arguments_from(argc, argv),
        {
            test("words_join_with_one_blank", words_join_with_one_blank),
            test("text_reversed_twice_is_the_text", text_reversed_twice_is_the_text),
        });
    return runner::exit_success;
}
