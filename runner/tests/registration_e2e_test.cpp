// Tests that register themselves (RUNNER_TEST), end to end: a program whose
// tests stand in two source files next to an explicitly registered one
// (programs/registration_program.cpp) run as a child process.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "registration/registry.hpp"
#include "run_program.hpp"

namespace {

using runner_test::env_list;
using runner_test::program_result;

// Runs the self-registration program as a child process and compares its exit status and output
// with what the registrations in its two source files should give. The end-to-end tests start the
// child through one helper that fixes its environment, and take expected line numbers from the
// program's sources at test time, so moving a test there does not break them. The last test starts
// no child: it builds registries in memory and asks the duplicate check directly.
const std::string program = runner_test::program_path("registration_program");
// One thread, so that the report follows the registry's order; the program's
// own switch off.
const env_list defaults = {{"RUNNER_TEST_THREADS", "1"},
                           {"REGISTRATION_PROGRAM_DUPLICATE", std::nullopt}};

// The defaults go in front, so a caller's entry follows the default for the same variable. The
// duplicate test relies on this: its "1" comes after the default that unsets the variable, and has
// to win.
program_result run(const std::vector<std::string>& args, env_list env = {}) {
    env.insert(env.begin(), defaults.begin(), defaults.end());
    return runner_test::run_suite_program(program, args, env);
}

// The line of `file` (under programs/) that holds `text`.
unsigned line_of(const std::string& file, const std::string& text) {
    std::ifstream source(std::string(RUNNER_TEST_SOURCE_DIR) + "/programs/" + file);
    std::string line;
    for (unsigned n = 1; std::getline(source, line); ++n) {
        if (line.find(text) != std::string::npos) return n;
    }
    return 0;
}

TEST(RegistrationEndToEnd,
     SelfRegisteredTestsFromTwoFilesAreListedAfterTheExplicitOnesByFileAndLine) {
    const program_result r = run({"--list", "--format", "terse"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so a test added to either source file must be added here too,
    // at its place by line.
    EXPECT_EQ(r.out,
              "explicit_passes: test\n"
              "adds_in_first_file: test\n"
              "ignored_in_first_file: test\n"
              "fails_as_expected_in_first_file: test\n"
              "escapes_runtime_error: test\n"
              "escapes_custom_exception: test\n"
              "escapes_int: test\n"
              "adds_in_second_file: test\n"
              "compares_in_second_file: test\n");
}

TEST(RegistrationEndToEnd, FiltersSelectSelfRegisteredTestsLikeExplicitOnes) {
    const program_result second = run({"in_second_file"});
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_NE(second.out.find("running 2 tests\n"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("test adds_in_second_file ... ok\n"), std::string::npos);
    EXPECT_NE(second.out.find("test compares_in_second_file ... ok\n"), std::string::npos);

    // This filter takes three tests and leaves out the escapes_ ones, whose failures would turn
    // the status into 101. Status 0 also shows that the ignored body, which fails if run, did not
    // run.
    const program_result attributes = run({"first_file"});
    EXPECT_EQ(attributes.status, 0) << attributes.out;
    EXPECT_NE(attributes.out.find("test adds_in_first_file ... ok\n"), std::string::npos)
        << attributes.out;
    EXPECT_NE(attributes.out.find("test ignored_in_first_file ... ignored, needs a network\n"),
              std::string::npos)
        << attributes.out;
    EXPECT_NE(attributes.out.find("test fails_as_expected_in_first_file ... ok\n"),
              std::string::npos)
        << attributes.out;

    const program_result exact = run({"--exact", "explicit_passes"});
    EXPECT_EQ(exact.status, 0);
    EXPECT_NE(exact.out.find("running 1 test\n"), std::string::npos) << exact.out;
}

TEST(RegistrationEndToEnd, EscapedExceptionsAreNamedAtTheTestsOwnPosition) {
    struct escaped_case {
        const char* test;
        const char* text;
    };
    const escaped_case cases[] = {
        {"escapes_runtime_error", "test ended by an exception: std::runtime_error: disk full"},
        {"escapes_custom_exception",
         "test ended by an exception: registration_test::parse_error: bad token"},
        {"escapes_int", "test ended by an exception: int: unknown exception"},
    };
    for (const escaped_case& c : cases) {
        const program_result r = run({"--exact", c.test});
        EXPECT_EQ(r.status, 101) << c.test;
        // The closing parenthesis is part of the search, so this finds only tests registered
        // without attributes.
        const unsigned line =
            line_of("registration_program.cpp", std::string("RUNNER_TEST(") + c.test + ")");
        // The texts enter the pattern unescaped, which works while they hold no regex
        // metacharacters. The thread's number and the column may vary; the line may not.
        const std::regex expected("thread '" + std::string(c.test) +
                                  "' \\([0-9]+\\) panicked at "
                                  "runner/tests/programs/registration_program\\.cpp:" +
                                  std::to_string(line) + ":[1-9][0-9]*:\n" + c.text + "\n");
        EXPECT_TRUE(std::regex_search(r.out, expected)) << c.test << "\n" << r.out;
    }
}

TEST(RegistrationEndToEnd, ANameRegisteredTwiceIsRefusedNamingBothPlaces) {
    const program_result r = run({"--list"}, {{"REGISTRATION_PROGRAM_DUPLICATE", "1"}});
    EXPECT_EQ(r.status, 101);
    // The refusal comes before any listing, so nothing reaches standard output.
    EXPECT_EQ(r.out, "");
    const std::regex expected(
        "^error: test `adds_in_second_file` is registered twice: at "
        "runner/tests/programs/registration_program\\.cpp:" +
        std::to_string(line_of("registration_program.cpp", "describe(\"adds_in_second_file\")")) +
        ":[0-9]+ and at runner/tests/programs/registration_second_file\\.cpp:" +
        std::to_string(
            line_of("registration_second_file.cpp", "RUNNER_TEST(adds_in_second_file)")) +
        ":[0-9]+\n$");
    EXPECT_TRUE(std::regex_search(r.err, expected)) << r.err;
}

// Among several names that stand twice, the one refused is the one whose second
// registration comes first, named with its first place and that second one.
TEST(Registry, TheNameRefusedIsTheFirstToBeRegisteredASecondTime) {
    struct example {
        std::vector<std::string> names;
        std::optional<std::string> refused;  // "NAME LINE LINE" (1-based places)
    };
    // In "a b b a a", b repeats at 3 and a only at 4, so b is refused although a was registered
    // first. In "x x x" the third place is not named.
    const std::vector<example> examples = {
        {{"a", "b", "c"}, std::nullopt},      {{}, std::nullopt},
        {{"b", "a", "a", "b"}, "a 2 3"},      {{"a", "b", "b", "a", "a"}, "b 2 3"},
        {{"z", "y", "x", "z", "y"}, "z 1 4"}, {{"x", "x", "x"}, "x 1 2"},
    };
    for (const example& e : examples) {
        runner::test_registry registry;
        for (std::size_t i = 0; i < e.names.size(); ++i) {
            runner::test_description desc;
            desc.name = e.names[i];
            desc.source_path = "t.cpp";
            // The line is the index plus one, so the numbers in an example are places in its list.
            desc.start_line = static_cast<unsigned>(i + 1);
            desc.start_col = 1;
            // The unary plus turns the lambda into a plain function pointer, the form the programs
            // also pass to wrap.
            registry.push_back({std::move(desc), runner::wrap(+[] {})});
        }
        std::optional<std::string> expected;
        if (e.refused) {
            std::istringstream parts(*e.refused);
            std::string name;
            std::string first;
            std::string second;
            parts >> name >> first >> second;
            expected = "test `" + name + "` is registered twice: at t.cpp:" + first +
                       ":1 and at t.cpp:" + second + ":1";
        }
        // Without a duplicate, both sides must be empty optionals.
        EXPECT_EQ(runner::registration::duplicate_name(registry), expected)
            << e.refused.value_or("none");
    }
}

}  // namespace
