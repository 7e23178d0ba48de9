/*
 * Sends the selected tests through the console listing and, when one is set, the log file, both
 * driven as one form. The log is opened before the selection is made and committed only after
 * discovery_finish has passed the counts to every form.
 */
#include "execution/listing_flow.hpp"

#include <optional>

#include "execution/report_files.hpp"
#include "report/choose.hpp"
#include "report/colour_output.hpp"
#include "report/fan_out.hpp"
#include "results/outcome.hpp"
#include "selection/select.hpp"

namespace runner::execution {

void list_tests(const settings::run_settings& settings, const test_registry& registry,
                output::output_stream& out, terminal::terminal* term) {
    report::colour_output coloured(out, term, false);
    auto form = report::make_listing_report(settings, coloured);
    std::optional<report::log_file> log;
    open_log_file(settings, log);
    report::fan_out forms;
    forms.add(*form);
    if (log) forms.add(*log);
    forms.discovery_start();
    const selection::selection selected = selection::select(registry, settings);
    results::listing_counts counts;
    for (const test_entry& entry : selected.tests) {
        forms.discovered(entry.desc, "test");
        ++counts.tests;
        // An ignored test counts in both fields: three tests, one of them ignored, give tests 3
        // and ignored 1.
        if (entry.desc.ignore) ++counts.ignored;
    }
    forms.discovery_finish(counts);
    if (log) commit(*log);
}

}  // namespace runner::execution
