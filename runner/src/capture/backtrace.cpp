#include "capture/backtrace.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define RUNNER_HAS_EXECINFO 1
#endif
#include <cxxabi.h>
#include <dlfcn.h>

#include "settings/environment.hpp"
#include "settings/variables.hpp"

namespace runner::capture {

backtrace_style backtrace_style_of(const std::optional<std::string>& value) {
    if (!value || *value == "0") return backtrace_style::off;
    if (*value == "full") return backtrace_style::full;
    return backtrace_style::short_form;
}

backtrace_style backtrace_setting() {
    static const backtrace_style style = backtrace_style_of(
        settings::process_environment_bytes()(std::string(settings::backtrace_variable)));
    return style;
}

std::vector<void*> capture_frames() {
    std::vector<void*> frames;
#ifdef RUNNER_HAS_EXECINFO
    if (backtrace_setting() == backtrace_style::off) return frames;
    frames.resize(128);
    const int n = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    frames.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
#endif
    return frames;
}

std::string demangle(const char* symbol) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(symbol, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(symbol);
}

namespace {

// Frames inside the runner's own machinery (capturing, throwing, unwinding) are
// left out of the short form.
bool is_machinery(const std::string& name) {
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
        Dl_info info{};
        std::string name = "<unknown>";
        std::string object;
        if (dladdr(frame, &info) != 0) {
            if (info.dli_sname != nullptr) name = demangle(info.dli_sname);
            if (info.dli_fname != nullptr) object = info.dli_fname;
        }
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
