// The console terminal and terminal detection, against a fake console; and
// standard output's terminal test on this platform.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "terminal/console_terminal.hpp"
#include "terminal/detection.hpp"
#include "terminal/setup.hpp"
#include "terminal_test_support.hpp"

namespace {

using runner::terminal::colour_from_console;
using runner::terminal::console_attributes;
using runner::terminal::console_terminal;

// What the fake console is and what was done to it, shared with the test
// after the terminal has taken the fake.
struct console_state {
    // No value stands for a console whose attributes cannot be read, which is what the terminal
    // meets when there is no console.
    std::optional<std::uint16_t> attributes;
    bool mode = false;
    bool pipe = false;
    std::optional<std::u16string> name;
    // Counts reads of the attributes, including those that find none, so a test can prove how
    // often the console was asked.
    int queries = 0;
    // Left null when order does not matter. To compare the order of flushes and changes, a test
    // points it at the same vector that its logging_stream writes to.
    std::vector<std::string>* log = nullptr;  // order of flushes and attribute changes
    std::vector<std::uint16_t> applied;
};

class fake_console final : public runner::terminal::console {
  public:
    // The terminal takes ownership of the fake, so the state is held by shared_ptr and the test
    // keeps its own handle to it.
    explicit fake_console(std::shared_ptr<console_state> state) : state_(std::move(state)) {}

    std::optional<std::uint16_t> text_attributes() override {
        ++state_->queries;
        return state_->attributes;
    }
    void set_text_attributes(std::uint16_t attributes) override {
        state_->applied.push_back(attributes);
        if (state_->log != nullptr) state_->log->push_back("attributes");
    }
    bool has_console_mode() override { return state_->mode; }
    bool is_pipe() override { return state_->pipe; }
    std::optional<std::u16string> file_name() override { return state_->name; }

  private:
    std::shared_ptr<console_state> state_;
};

// A stream that records flushes in the shared log, and can fail them.
class logging_stream final : public runner::output::output_stream {
  public:
    explicit logging_stream(std::vector<std::string>& log, bool fail_flush = false)
        : log_(log), fail_flush_(fail_flush) {}
    void write(std::string_view bytes) override { written += bytes; }
    void flush() override {
        // Logged before the throw, so a flush that fails still leaves its mark in the order.
        log_.push_back("flush");
        if (fail_flush_) {
            throw runner::output::io_error(std::make_error_code(std::errc::io_error), "stdout");
        }
    }
    std::string written;

  private:
    std::vector<std::string>& log_;
    bool fail_flush_;
};

// Red and blue trade places between the two numberings: colour 1 is console bit 4 and colour 4 is
// bit 1. Green keeps its value and 8 means bright in both, so colour 3, red with green, becomes 4
// + 2 = 6.
TEST(ConsoleTerminal, colour_numbers_and_console_bits_map_both_ways) {
    // Console bits: blue 1, green 2, red 4, intensity 8.
    const std::vector<std::pair<unsigned, unsigned>> to_console = {
        {0, 0}, {1, 4}, {2, 2}, {3, 6}, {4, 1}, {5, 5}, {6, 3}, {7, 7}, {9, 12}, {15, 15},
    };
    for (const auto& [colour, bits] : to_console) {
        EXPECT_EQ(console_attributes(colour, 0), bits) << colour;
        EXPECT_EQ(colour_from_console(bits), colour) << bits;
    }
    // The background goes through the same mapping and then moves up four bits. Colour 4 is blue,
    // bit 1, hence 16; background 8 is the intensity bit alone, hence 128; and 12 is bright blue,
    // hence 16 + 128.
    EXPECT_EQ(console_attributes(2, 4), 2 + 16 * 1);
    EXPECT_EQ(console_attributes(15, 8), 15 + 128);
    EXPECT_EQ(console_attributes(1, 12), 4 + 16 * 1 + 128);
    // All 256 pairs must survive the round trip, with the low four bits giving back the foreground
    // and the next four the background.
    for (unsigned fg = 0; fg < 16; ++fg) {
        for (unsigned bg = 0; bg < 16; ++bg) {
            const std::uint16_t a = console_attributes(fg, bg);
            EXPECT_EQ(colour_from_console(a & 0xF), fg);
            EXPECT_EQ(colour_from_console((a >> 4) & 0xF), bg);
        }
    }
}

TEST(ConsoleTerminal, reset_restores_the_attributes_the_console_had_at_set_up) {
    auto state = std::make_shared<console_state>();
    // The low digit E is 8 + 4 + 2, intensity with red and green, which is colour 11. The high
    // digit 1 is blue, which is colour 4.
    state->attributes = 0x1E;  // bright yellow on blue
    std::vector<std::string> log;
    logging_stream out(log);
    console_terminal term(std::make_unique<fake_console>(state), out);
    EXPECT_EQ(term.default_foreground(), 11u);
    EXPECT_EQ(term.default_background(), 4u);

    state->attributes = 0x07;  // read once: later changes do not move the defaults
    term.set_foreground(2);
    term.reset();
    term.set_foreground(1);
    term.reset();
    EXPECT_EQ(state->queries, 1);
    // A new foreground keeps the default background: green on blue is 0x12 and red on blue is
    // 0x14. Each reset puts back 0x1E, not the 0x07 that the console reports by then.
    EXPECT_EQ(state->applied, (std::vector<std::uint16_t>{0x12, 0x1E, 0x14, 0x1E}));
    EXPECT_EQ(out.written, "");  // colour never goes into the stream
}

// The state has no attributes, so the terminal falls back to 7, white on black. Colour 3 then
// gives 6, with no background bits.
TEST(ConsoleTerminal, without_a_console_the_defaults_are_white_on_black) {
    auto state = std::make_shared<console_state>();
    std::vector<std::string> log;
    logging_stream out(log);
    console_terminal term(std::make_unique<fake_console>(state), out);
    term.set_foreground(3);
    term.reset();
    EXPECT_EQ(state->applied, (std::vector<std::uint16_t>{6, 7}));
}

// Console colour takes effect at once and applies to whatever is printed next. Text still waiting
// in the stream must therefore go out first, or it would appear in the new colour. A failed flush
// must not stop the colour change either.
TEST(ConsoleTerminal, each_change_flushes_first_and_a_failed_flush_is_ignored) {
    auto state = std::make_shared<console_state>();
    std::vector<std::string> log;
    // Stream and console share this log, which is what makes their relative order visible.
    state->log = &log;
    logging_stream failing(log, true);
    console_terminal term(std::make_unique<fake_console>(state), failing);
    EXPECT_NO_THROW(term.set_foreground(2));
    EXPECT_NO_THROW(term.reset());
    EXPECT_EQ(log, (std::vector<std::string>{"flush", "attributes", "flush", "attributes"}));
}

TEST(ConsoleTerminal, serves_when_no_description_is_found_and_never_before) {
    // An unknown terminal name and a directory that does not exist make the search for a
    // description come up empty.
    const auto no_description = terminal_test::environment(
        {{"TERM", "no-such-terminal"}, {"TERMINFO_DIRS", "/nonexistent"}});
    auto state = std::make_shared<console_state>();
    terminal_test::string_stream out;
    auto term =
        runner::terminal::set_up(out, no_description, std::make_unique<fake_console>(state));
    ASSERT_NE(term, nullptr);
    term->set_foreground(2);
    EXPECT_EQ(state->applied, (std::vector<std::uint16_t>{2}));

    // With a description (here the built-in one) the console is left alone.
    auto mintty = terminal_test::environment({{"TERM", "no-such-terminal"},
                                              {"TERMINFO_DIRS", "/nonexistent"},
                                              {"MSYSCON", "mintty.exe"}});
    auto other = std::make_shared<console_state>();
    term = runner::terminal::set_up(out, mintty, std::make_unique<fake_console>(other));
    ASSERT_NE(term, nullptr);
    term->set_foreground(2);
    EXPECT_EQ(out.take(), "\x1b[32m");
    // The colour went out as an escape sequence instead. The console must not even have been read,
    // hence the zero queries below.
    EXPECT_TRUE(other->applied.empty());
    EXPECT_EQ(other->queries, 0);

    // No console on the platform: plain output.
    EXPECT_EQ(runner::terminal::set_up(out, no_description, nullptr), nullptr);
}

// Console mode is enough by itself. Otherwise the handle must be a pipe, and the last component of
// its name must start with msys- or cygwin- and contain a pty part. That is why notmsys-1-pty0 is
// refused, as is a path whose pty component is followed by another one.
TEST(TerminalDetection, a_console_or_an_msys_or_cygwin_pty_pipe_is_a_terminal) {
    struct detection_case {
        bool mode;
        bool pipe;
        std::optional<std::u16string> name;
        bool expected;
    };
    const std::u16string pty = u"\\Device\\NamedPipe\\msys-1888ae32e00d56aa-pty0-from-master";
    // Integer division makes 521 / 2 = 260, so padding and name come to 261 UTF-16 units, or 522
    // bytes. Dropping one x gives 260 units, the 520 bytes of the accepted case.
    const std::u16string padding(521 / 2 - pty.size() + 1, u'x');  // 522 bytes in all
    const std::vector<detection_case> cases = {
        {true, false, std::nullopt, true},
        {false, true, pty, true},
        {false, true, u"\\Device\\NamedPipe\\cygwin-e022582115c10879-pty4-to-master", true},
        {false, true, u"msys-1-pty0", true},
        {false, true, u"\\Device\\NamedPipe\\msys-1888ae32e00d56aa-pipe", false},
        {false, true, u"\\Device\\NamedPipe\\notmsys-1-pty0", false},
        {false, true, u"\\msys-1-pty0\\other", false},
        {false, false, pty, false},  // not a pipe
        {false, true, std::nullopt, false},
        {false, true, padding.substr(1) + pty, true},  // 520 bytes
        {false, true, padding + pty, false},           // 522 bytes: refused
    };
    for (const detection_case& c : cases) {
        auto state = std::make_shared<console_state>();
        state->mode = c.mode;
        state->pipe = c.pipe;
        state->name = c.name;
        fake_console layer(state);
        EXPECT_EQ(runner::terminal::console_is_terminal(layer), c.expected)
            << c.mode << c.pipe << (c.name ? c.name->size() : 0);
    }
}

// Standard output switched with descriptors and a POSIX pseudo-terminal; the
// Windows console is tried by a test of its own under a real console.
#ifndef _WIN32

// Puts `fd` in the place of standard output for the scope.
class stdout_replaced {
  public:
    // The initialiser duplicates the real standard output before the body replaces it; afterwards
    // there would be nothing left to restore.
    explicit stdout_replaced(int fd) : saved_(dup(STDOUT_FILENO)) {
        // Sends text already buffered by stdio to the old destination, so it does not end up in
        // the replacement.
        std::fflush(stdout);
        dup2(fd, STDOUT_FILENO);
    }
    ~stdout_replaced() {
        // Flushes while the replacement is still in place, so output made inside the scope does
        // not leak into the real standard output.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    stdout_replaced(const stdout_replaced&) = delete;
    stdout_replaced& operator=(const stdout_replaced&) = delete;

  private:
    int saved_;
};

TEST(TerminalDetection, standard_output_is_a_terminal_exactly_when_it_is_a_tty) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    {
        // The read end stays open until after this scope, so anything flushed into the pipe still
        // has a reader and cannot raise SIGPIPE.
        stdout_replaced replaced(pipe_fds[1]);
        EXPECT_FALSE(runner::terminal::stdout_is_terminal());
    }
    close(pipe_fds[0]);
    close(pipe_fds[1]);

    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The other side can be opened only after grantpt and unlockpt have succeeded. A system that
    // offers no pseudo-terminal skips the test instead of failing it.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo-terminal available";
    }
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    {
        // This side behaves as the terminal a program would be attached to, so standard output
        // counts as a tty within the scope.
        stdout_replaced replaced(slave);
        EXPECT_TRUE(runner::terminal::stdout_is_terminal());
    }
    close(slave);
    close(master);
}

#endif

}  // namespace
