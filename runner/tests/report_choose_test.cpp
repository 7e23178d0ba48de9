// Which form a run or a listing gets, and the colour flag.
#include <gtest/gtest.h>

#include <memory>

#include "report/choose.hpp"
#include "report/json.hpp"
#include "report/junit.hpp"
#include "report/pretty.hpp"
#include "report/terse.hpp"
#include "report_recorder.hpp"

namespace runner::report {
namespace {

using namespace std::chrono_literals;
using namespace testing;

TEST(ColourFlag, AutoColoursOnlyATerminalWithCaptureOn) {
    using settings::colour_choice;
    // The first two rows show that `always` and `never` win even where terminal and capture speak
    // against them. The last three show that `automatic` needs both: a terminal with capture off
    // gets no colour.
    const struct {
        colour_choice choice;
        bool terminal, no_capture, colour;
    } cases[] = {
        {colour_choice::always, false, true, true},
        {colour_choice::never, true, false, false},
        {colour_choice::automatic, true, false, true},
        {colour_choice::automatic, false, false, false},
        {colour_choice::automatic, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(colour_flag(c.choice, c.terminal, c.no_capture), c.colour)
            << static_cast<int>(c.choice) << c.terminal << c.no_capture;
    }
}

// Tells the form by its dynamic type; a null pointer is of no form and gives false.
template <typename Form>
bool is(const std::unique_ptr<report>& form) {
    return dynamic_cast<Form*>(form.get()) != nullptr;
}

TEST(ChooseForm, FormatGivesTheFormAndAJunitListingIsPretty) {
    using settings::output_format;
    console con;
    settings::run_settings settings;
    // The same settings serve all four formats, and only `format` changes between the checks, so
    // the form can depend on nothing else.
    settings.format = output_format::pretty;
    EXPECT_TRUE(is<pretty_report>(make_run_report(settings, con.out, true)));
    EXPECT_TRUE(is<pretty_report>(make_listing_report(settings, con.out)));
    settings.format = output_format::terse;
    EXPECT_TRUE(is<terse_report>(make_run_report(settings, con.out, true)));
    EXPECT_TRUE(is<terse_report>(make_listing_report(settings, con.out)));
    settings.format = output_format::json;
    EXPECT_TRUE(is<json_report>(make_run_report(settings, con.out, true)));
    EXPECT_TRUE(is<json_report>(make_listing_report(settings, con.out)));
    settings.format = output_format::junit;
    EXPECT_TRUE(is<junit_report>(make_run_report(settings, con.out, true)));
    // JUnit is the one format whose listing differs in form from its run.
    EXPECT_TRUE(is<pretty_report>(make_listing_report(settings, con.out)));
}

TEST(ChooseForm, PrettyRunGetsThreadsThresholdsAndShowOutputFromTheSettings) {
    const auto test = make_test("golden_a");
    settings::run_settings settings;
    // Without time options in the settings the result line has no reason to carry a time; their
    // default values are enough for the `<0.700s>` checked below.
    settings.time = settings::time_options{};
    settings.show_output = true;
    for (const bool multithreaded : {false, true}) {
        console con(true);
        auto form = make_run_report(settings, con.out, multithreaded);
        run_driver run(*form);
        form->test_start(test);
        // With several threads nothing is written at the start, since lines of tests running side
        // by side would mix. With one thread the name is out at once and the result completes the
        // line.
        EXPECT_EQ(con.stream.text, multithreaded ? "" : "test golden_a ... ");
        run.finish(test, passed, "said\n", 700ms);
        run.end();
        // The 42 characters are exactly the first line with its newline. It reads the same in both
        // modes, although it was written in two steps with one thread and in one step with
        // several.
        EXPECT_EQ(con.stream.text.substr(0, 42), "test golden_a ... <2>ok</><3> <0.700s></>\n")
            << multithreaded;
        // The section comes from `show_output`, as the test passed and its output would otherwise
        // not be of interest.
        EXPECT_NE(con.stream.text.find("\nsuccesses:\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace runner::report
