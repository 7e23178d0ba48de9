// Which report form a run or a listing gets, and whether it is coloured.
#pragma once

#include <memory>

#include "cli/run_settings.hpp"
#include "report/channel.hpp"
#include "report/report.hpp"

namespace runner::report {

// always: colour; never: none; automatic: only when standard output is a
// terminal and the tests' output is captured (uncaptured output would be
// interleaved with colour codes).
bool colour_flag(cli::colour_choice choice, bool stdout_is_terminal, bool no_capture);

// The form for a run, by the format option. Colour comes from `out.colour()`;
// `multithreaded` is true when more than one test thread is used.
std::unique_ptr<report> make_run_report(const cli::run_settings& settings, channel& out,
                                        bool multithreaded);

// The form for a listing: terse and json list in their own way, pretty and
// junit both give the pretty listing. Pass a channel with colour off.
std::unique_ptr<report> make_listing_report(const cli::run_settings& settings, channel& out);

}  // namespace runner::report
