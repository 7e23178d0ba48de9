#include "report/choose.hpp"

#include "report/json.hpp"
#include "report/junit.hpp"
#include "report/pretty.hpp"
#include "report/terse.hpp"

namespace runner::report {

bool colour_flag(cli::colour_choice choice, bool stdout_is_terminal, bool no_capture) {
    switch (choice) {
        case cli::colour_choice::always:
            return true;
        case cli::colour_choice::never:
            return false;
        case cli::colour_choice::automatic:
            break;
    }
    return stdout_is_terminal && !no_capture;
}

std::unique_ptr<report> make_run_report(const cli::run_settings& settings, channel& out,
                                        bool multithreaded) {
    switch (settings.format) {
        case cli::output_format::pretty:
            return std::make_unique<pretty_report>(out, multithreaded, settings.time,
                                                   settings.show_output);
        case cli::output_format::terse:
            return std::make_unique<terse_report>(out, settings.show_output);
        case cli::output_format::json:
            return std::make_unique<json_report>(out, settings.show_output);
        case cli::output_format::junit:
            break;
    }
    return std::make_unique<junit_report>(out, settings.show_output);
}

std::unique_ptr<report> make_listing_report(const cli::run_settings& settings, channel& out) {
    switch (settings.format) {
        case cli::output_format::terse:
            return std::make_unique<terse_report>(out, settings.show_output);
        case cli::output_format::json:
            return std::make_unique<json_report>(out, settings.show_output);
        case cli::output_format::pretty:
        case cli::output_format::junit:
            break;
    }
    return std::make_unique<pretty_report>(out, false, std::nullopt, false);
}

}  // namespace runner::report
