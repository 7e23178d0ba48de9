/*
 * Turns settings into a colour decision and into concrete report objects. Each function switches
 * over an enum and keeps one result for after the switch, so every path returns something. The
 * switches list their cases without a default, which lets a compiler warn when a new enumerator is
 * not handled.
 */
#include "report/choose.hpp"

#include "report/json.hpp"
#include "report/junit.hpp"
#include "report/pretty.hpp"
#include "report/terse.hpp"

namespace runner::report {

bool colour_flag(settings::colour_choice choice, bool stdout_is_terminal, bool no_capture) {
    switch (choice) {
        case settings::colour_choice::always:
            return true;
        case settings::colour_choice::never:
            return false;
        case settings::colour_choice::automatic:
            break;
    }
    // A terminal with no_capture set gives false, and so does output that is not a terminal,
    // whatever no_capture says.
    return stdout_is_terminal && !no_capture;
}

std::unique_ptr<report> make_run_report(const settings::run_settings& settings, colour_output& out,
                                        bool multithreaded) {
    switch (settings.format) {
        case settings::output_format::pretty:
            // Of the four forms, only this one is given the thread information and the time
            // settings.
            return std::make_unique<pretty_report>(out, multithreaded, settings.time,
                                                   settings.show_output);
        case settings::output_format::terse:
            return std::make_unique<terse_report>(out, settings.show_output);
        case settings::output_format::json:
            return std::make_unique<json_report>(out, settings.show_output);
        case settings::output_format::junit:
            break;
    }
    // Reached for junit; returning here rather than in the case gives the function a result after
    // the switch.
    return std::make_unique<junit_report>(out, settings.show_output);
}

std::unique_ptr<report> make_listing_report(const settings::run_settings& settings,
                                            colour_output& out) {
    switch (settings.format) {
        case settings::output_format::terse:
            return std::make_unique<terse_report>(out, settings.show_output);
        case settings::output_format::json:
            return std::make_unique<json_report>(out, settings.show_output);
        case settings::output_format::pretty:
        case settings::output_format::junit:
            break;
    }
    // Nothing runs during a listing, so the thread, time and output arguments are fixed here
    // instead of being taken from the settings.
    return std::make_unique<pretty_report>(out, false, std::nullopt, false);
}

}  // namespace runner::report
