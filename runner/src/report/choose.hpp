// Which report form a run or a listing gets, and whether it is coloured.
#pragma once

#include <memory>

#include "report/colour_output.hpp"
#include "report/report.hpp"
#include "settings/run_settings.hpp"

namespace runner::report {

// always: colour; never: none; automatic: only when standard output is a
// terminal and the tests' output is captured (uncaptured output would be
// interleaved with colour codes).
bool colour_flag(settings::colour_choice choice, bool stdout_is_terminal, bool no_capture);

// The form for a run, by the format option. Colour comes from `out.colour()`;
// `multithreaded` is true when more than one test thread is used.
std::unique_ptr<report> make_run_report(const settings::run_settings& settings, colour_output& out,
                                        bool multithreaded);

// The form for a listing: terse and json list in their own way, pretty and
// junit both give the pretty listing. Pass an output with colour off.
std::unique_ptr<report> make_listing_report(const settings::run_settings& settings,
                                            colour_output& out);

}  // namespace runner::report
