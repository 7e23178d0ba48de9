// The pretty report of a passing, a failing and an ignored test with colour
// always, on the console terminal over the real console API (TERM unset). Run
// under a pseudo-terminal, where standard output is a console: every attribute
// the terminal sets is read back through the API at once. Writes what it saw to
// the file named by its argument, one line each, and ends with 0 only when every
// read-back equals what was set, the ok, FAILED and ignored words got green, red
// and yellow on the console's own background, and each reset restored the
// attributes the console had at the start.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/stream.hpp"
#include "report/colour_output.hpp"
#include "report/pretty.hpp"
#include "report_recorder.hpp"
#include "terminal/console.hpp"
#include "terminal/setup.hpp"

namespace {

using runner::terminal::console;

struct change {
    std::uint16_t set = 0;
    std::optional<std::uint16_t> read;
};

// The platform's console, reading back every change of the attributes.
class reading_back final : public console {
  public:
    reading_back(std::unique_ptr<console> real, std::vector<change>& log)
        : real_(std::move(real)), log_(log) {}
    std::optional<std::uint16_t> text_attributes() override { return real_->text_attributes(); }
    void set_text_attributes(std::uint16_t attributes) override {
        real_->set_text_attributes(attributes);
        log_.push_back({attributes, real_->text_attributes()});
    }
    bool has_console_mode() override { return real_->has_console_mode(); }
    bool is_pipe() override { return real_->is_pipe(); }
    std::optional<std::u16string> file_name() override { return real_->file_name(); }

  private:
    std::unique_ptr<console> real_;
    std::vector<change>& log_;
};

std::string hex(std::optional<std::uint16_t> value) {
    if (!value) return "none";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(*value));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ofstream seen(argv[1]);
    const auto platform = runner::terminal::platform_console();
    const std::optional<std::uint16_t> initial =
        platform ? platform->text_attributes() : std::nullopt;
    seen << "initial " << hex(initial) << "\n";
    if (!initial) {
        seen << "standard output is not a console\n";
        return 1;
    }

    std::vector<change> log;
    runner::output::stdout_stream out;
    const auto no_term = [](const std::string&) -> std::optional<std::string> {
        return std::nullopt;
    };
    const auto term = runner::terminal::set_up(
        out, no_term, std::make_unique<reading_back>(runner::terminal::platform_console(), log));
    using namespace runner::report;
    using namespace runner::report::testing;
    colour_output colour(out, term.get(), true);
    pretty_report form(colour, false, std::nullopt, false);
    run_driver run(form);
    const runner::test_description a = make_test("golden_passes");
    const runner::test_description b = make_test("golden_fails");
    const runner::test_description c = make_test("golden_ignored");
    run.start(3);
    run.run(a, passed);
    run.run(b, failed);
    run.run(c, ignored);
    run.end();
    out.flush();

    // Foreground bits of green, red and yellow; the background stays the console's.
    const std::uint16_t background = *initial & 0xF0;
    const struct {
        const char* word;
        std::uint16_t colour;
    } words[] = {{"ok", 0x2}, {"FAILED", 0x4}, {"ignored", 0x6}, {"FAILED (summary)", 0x4}};
    bool good = log.size() == 2 * std::size(words);
    for (std::size_t i = 0; i < log.size(); ++i) {
        const bool is_set = i % 2 == 0;
        const std::size_t word = i / 2;
        const std::uint16_t expected =
            is_set && word < std::size(words) ? (background | words[word].colour) : *initial;
        const bool right = log[i].set == expected && log[i].read == log[i].set;
        good = good && right;
        seen << (word < std::size(words) ? words[word].word : "?") << (is_set ? " set " : " reset ")
             << hex(log[i].set) << " read " << hex(log[i].read) << (right ? "" : " WRONG") << "\n";
    }
    const std::optional<std::uint16_t> last = platform->text_attributes();
    seen << "final " << hex(last) << "\n";
    good = good && last == initial;
    seen << (good ? "all read back as set\n" : "MISMATCH\n");
    return good ? 0 : 1;
}
