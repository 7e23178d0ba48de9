// Which description the terminal set-up finds: the order of the search
// directories, the subdirectory forms, names that find nothing, and the
// built-in description for mintty. Private databases are compiled with tic.
#include <gtest/gtest.h>

#include "terminal/setup.hpp"
#include "terminal_test_support.hpp"

namespace {

using terminal_test::environment;

const std::string test_name = "gr-test";

// An entry for `name` whose reset writes `marker`, so that a test can tell which
// directory it came from.
std::string source(const std::string& name, const std::string& marker) {
    return name + "|terminal for the search tests,\n\tsgr0=" + marker + ",\n";
}

// What reset writes on the terminal set up under `env`, or "<none>" when no
// terminal is set up.
std::string reset_of(std::map<std::string, std::string> env) {
    terminal_test::string_stream out;
    const auto term = runner::terminal::set_up(out, environment(std::move(env)), nullptr);
    if (term == nullptr) return "<none>";
    term->reset();
    return out.take();
}

class TerminalSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!terminal_test::on_path("tic")) GTEST_SKIP() << "tic (ncurses-bin) is not installed";
    }

    // A private database holding `name` with reset `marker`.
    std::string database(const std::string& dir, const std::string& marker,
                         const std::string& name = test_name) {
        const std::filesystem::path path = root_.path() / dir;
        EXPECT_EQ(terminal_test::compile_entries(path, source(name, marker)), 0);
        return path.string();
    }

    std::string missing() const { return (root_.path() / "missing").string(); }
    std::string home_with(const std::string& marker, const std::string& name = test_name) {
        const std::filesystem::path home = root_.path() / ("home-" + marker);
        database("home-" + marker + "/.terminfo", marker, name);
        return home.string();
    }

    terminal_test::scratch_dir root_;
};

TEST_F(TerminalSearch, directories_are_searched_in_the_documented_order) {
    const std::string a = database("a", "A");
    const std::string b = database("b", "B");
    const std::string c = database("c", "C");
    const std::string empty = (root_.path() / "empty").string();
    std::filesystem::create_directories(empty);
    const std::string home = home_with("H");

    struct order_case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    const std::vector<order_case> cases = {
        {"TERMINFO first", {{"TERMINFO", a}, {"TERMINFO_DIRS", b}, {"HOME", home}}, "A"},
        {"a TERMINFO without the entry is passed over",
         {{"TERMINFO", empty}, {"TERMINFO_DIRS", b}},
         "B"},
        {"TERMINFO_DIRS in its order", {{"TERMINFO_DIRS", missing() + ":" + c + ":" + b}}, "C"},
        {"TERMINFO_DIRS in its order", {{"TERMINFO_DIRS", b + ":" + c}}, "B"},
        {"TERMINFO_DIRS replaces the home directory and the system directories",
         {{"TERMINFO_DIRS", missing()}, {"HOME", home}},
         "<none>"},
        {"the home directory's .terminfo without TERMINFO_DIRS",
         {{"TERMINFO", empty}, {"HOME", home}},
         "H"},
        {"no home directory, no TERMINFO_DIRS: only system directories", {}, "<none>"},
    };
    for (const order_case& c : cases) {
        auto env = c.env;
        env["TERM"] = test_name;
        EXPECT_EQ(reset_of(env), c.expected) << c.what;
    }
}

TEST_F(TerminalSearch, an_empty_item_of_terminfo_dirs_stands_for_the_system_directory) {
    const std::string system_dir = "/usr/share/terminfo";
    // Any entry of the system directory serves; the first in name order is taken.
    std::string name;
    std::error_code error;
    for (const auto& sub : std::filesystem::directory_iterator(system_dir, error)) {
        for (const auto& file : std::filesystem::directory_iterator(sub.path(), error)) {
            const std::string candidate = file.path().filename().string();
            if (candidate.starts_with(sub.path().filename().string()) &&
                (name.empty() || candidate < name)) {
                name = candidate;
            }
        }
    }
    if (name.empty()) GTEST_SKIP() << "no entry in " << system_dir;
    const std::string system_reset = reset_of({{"TERM", name}, {"TERMINFO_DIRS", system_dir}});
    ASSERT_NE(system_reset, "<none>");
    const std::string mine = database("mine", "MINE", name);

    EXPECT_EQ(reset_of({{"TERM", name}, {"TERMINFO_DIRS", ":" + mine}}), system_reset);
    EXPECT_EQ(reset_of({{"TERM", name}, {"TERMINFO_DIRS", mine + ":"}}), "MINE");
    EXPECT_EQ(reset_of({{"TERM", name}, {"TERMINFO_DIRS", missing() + "::" + mine}}), system_reset);
    // The home directory comes before the system directories.
    EXPECT_EQ(reset_of({{"TERM", name}, {"HOME", home_with("HOME", name)}}), "HOME");
}

TEST_F(TerminalSearch, the_hexadecimal_subdirectory_serves_when_the_letter_one_lacks_the_entry) {
    const std::filesystem::path hex_only = database("hex-only", "HEX");
    std::filesystem::rename(hex_only / "g", hex_only / "67");  // 'g' is 0x67
    EXPECT_EQ(reset_of({{"TERM", test_name}, {"TERMINFO", hex_only.string()}}), "HEX");

    const std::filesystem::path both = database("both", "HEX");
    std::filesystem::rename(both / "g", both / "67");
    database("both", "LETTER");
    EXPECT_EQ(reset_of({{"TERM", test_name}, {"TERMINFO", both.string()}}), "LETTER");
}

TEST_F(TerminalSearch, the_first_existing_file_wins_even_when_it_cannot_be_read) {
    const std::string broken = (root_.path() / "broken").string();
    std::filesystem::create_directories(broken + "/g");
    std::ofstream(broken + "/g/" + test_name) << "not a compiled entry";
    const std::string good = database("good", "GOOD");
    EXPECT_EQ(reset_of({{"TERM", test_name}, {"TERMINFO_DIRS", broken + ":" + good}}), "<none>");
}

TEST_F(TerminalSearch, names_that_are_unset_empty_or_leave_the_directory_find_nothing) {
    const std::string a = database("a", "A");
    EXPECT_EQ(reset_of({{"TERMINFO", a}}), "<none>");
    EXPECT_EQ(reset_of({{"TERMINFO", a}, {"TERM", ""}}), "<none>");
    // "./g/gr-test" under the subdirectory "." would reach a/g/gr-test.
    EXPECT_EQ(reset_of({{"TERMINFO", a}, {"TERM", "./g/" + test_name}}), "<none>");
    EXPECT_EQ(reset_of({{"TERMINFO", a}, {"TERM", ".."}}), "<none>");
}

TEST_F(TerminalSearch, directory_names_need_not_be_utf8_but_the_terminal_name_must) {
    // A directory whose name holds the byte 0xFF, which no UTF-8 text holds.
    const std::string odd = database("odd\xff", "ODD");
    const std::string odd_home = (root_.path() / "home\xff").string();
    std::filesystem::rename(home_with("H"), odd_home);

    EXPECT_EQ(reset_of({{"TERM", test_name}, {"TERMINFO", odd}}), "ODD");
    EXPECT_EQ(reset_of({{"TERM", test_name}, {"TERMINFO_DIRS", missing() + ":" + odd}}), "ODD");
    // Set, though not UTF-8: it still replaces the home directory.
    EXPECT_EQ(reset_of({{"TERM", test_name}, {"TERMINFO_DIRS", odd + "/x"}, {"HOME", odd_home}}),
              "<none>");
    EXPECT_EQ(reset_of({{"TERM", test_name}, {"HOME", odd_home}}), "H");

    // A terminal name that is not UTF-8 finds nothing, even where a file has it.
    std::filesystem::copy_file(odd + "/g/" + test_name, odd + "/g/gr-\xff");
    EXPECT_EQ(reset_of({{"TERM", "gr-\xff"}, {"TERMINFO", odd}}), "<none>");
}

TEST_F(TerminalSearch, a_backslash_is_an_ordinary_character_of_a_terminal_name_here) {
    const std::string dir = database("backslash", "BACKSLASH");
    std::filesystem::copy_file(dir + "/g/" + test_name, dir + "/g/gr\\test");
    EXPECT_EQ(reset_of({{"TERM", "gr\\test"}, {"TERMINFO", dir}}), "BACKSLASH");
}

TEST_F(TerminalSearch, mintty_gets_the_built_in_description_when_no_entry_can_be_read) {
    const std::string broken = (root_.path() / "broken").string();
    std::filesystem::create_directories(broken + "/g");
    std::ofstream(broken + "/g/" + test_name) << "not a compiled entry";

    for (const auto& env : std::vector<std::map<std::string, std::string>>{
             {{"TERM", "no-such-terminal"}, {"TERMINFO_DIRS", missing()}},
             {{"TERM", test_name}, {"TERMINFO", broken}},
             {{"TERM", ""}, {"TERMINFO_DIRS", missing()}},
         }) {
        auto with_mintty = env;
        with_mintty["MSYSCON"] = "mintty.exe";
        terminal_test::string_stream out;
        const auto term = runner::terminal::set_up(out, environment(with_mintty), nullptr);
        ASSERT_NE(term, nullptr) << env.at("TERM");
        term->set_foreground(2);
        EXPECT_EQ(out.take(), "\x1b[32m");
        term->set_foreground(10);  // eight colours: bright green is green
        EXPECT_EQ(out.take(), "\x1b[32m");
        term->reset();
        EXPECT_EQ(out.take(), "\x1b[0m");

        auto other_console = env;
        other_console["MSYSCON"] = "cmd.exe";
        EXPECT_EQ(reset_of(other_console), "<none>");
    }
    // Without TERM there is no description at all, built-in or not.
    EXPECT_EQ(reset_of({{"MSYSCON", "mintty.exe"}}), "<none>");
}

}  // namespace
