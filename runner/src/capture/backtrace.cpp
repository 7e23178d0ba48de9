/*
 * Gathers a thread's raw return addresses and later turns them into backtrace text. The cached
 * style decides whether addresses are gathered at all, while rendering follows the style its
 * caller passes. Symbols are looked up and demangled only during rendering, so gathering stays
 * free of that work.
 */
#include "capture/backtrace.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <cxxabi.h>

#include "capture/frames.hpp"
#include "settings/environment.hpp"
#include "settings/variables.hpp"

namespace runner::capture {

backtrace_style backtrace_style_of(const std::optional<std::string>& value) {
    // An empty value is neither unset nor "0", so it selects the short form.
    if (!value || *value == "0") return backtrace_style::off;
    if (*value == "full") return backtrace_style::full;
    return backtrace_style::short_form;
}

backtrace_style backtrace_setting() {
    // A local static is initialised once even when several threads fail together; later changes to
    // the environment have no effect.
    static const backtrace_style style = backtrace_style_of(
        settings::process_environment()(std::string(settings::backtrace_variable)));
    return style;
}

std::vector<void*> capture_frames() {
    if (backtrace_setting() == backtrace_style::off) return {};
    return stack_frames(128);
}

std::string demangle(const char* symbol) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, which must be released with free, not delete.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(symbol, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(symbol);
}

namespace {

// Frames inside the runner's own machinery (capturing, throwing, unwinding) are
// left out of the short form.
bool is_machinery(const std::string& name) {
    // rfind with position 0 matches only at the start, so "app::runner::fail" is kept while
    // "runner::fail_now" is dropped.
    return name.rfind("runner::capture::", 0) == 0 ||
           name.rfind("runner::test_failure::", 0) == 0 || name.rfind("runner::fail", 0) == 0 ||
           name.rfind("runner::detail::fail_equality", 0) == 0 ||
           name.rfind("runner::assert_", 0) == 0 || name.rfind("__cxa_", 0) == 0;
}

}  // namespace

std::string render_backtrace(const std::vector<void*>& frames, backtrace_style style) {
    std::string out = "stack backtrace:\n";
    unsigned index = 0;
    for (void* frame : frames) {
        const frame_symbol symbol = describe_frame(frame);
        const std::string name = symbol.name ? demangle(symbol.name->c_str()) : "<unknown>";
        const std::string& object = symbol.object;
        // Skipping before index++ keeps the numbering gapless: with two leading machinery frames,
        // the third frame prints as 0.
        if (style == backtrace_style::short_form && is_machinery(name)) continue;
        char address[32];
        std::snprintf(address, sizeof address, "%p", frame);
        out += "  " + std::to_string(index++) + ": " + name;
        if (style == backtrace_style::full) {
            out += "\n             at " + std::string(address);
            if (!object.empty()) out += " in " + object;
        }
        out += "\n";
    }
    if (style == backtrace_style::short_form) {
        out +=
            "note: Some details are omitted, run with `RUNNER_BACKTRACE=full` for a verbose "
            "backtrace.\n";
    }
    return out;
}

}  // namespace runner::capture
