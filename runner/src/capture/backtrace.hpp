// Stack backtraces for failure texts, asked for by RUNNER_BACKTRACE.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace runner::capture {

enum class backtrace_style { off, short_form, full };

// The style a value of RUNNER_BACKTRACE asks for: unset or "0" off, "full"
// full, anything else short.
backtrace_style backtrace_style_of(const std::optional<std::string>& value);

// The process's style: RUNNER_BACKTRACE as the process environment gives it
// (bytes as they stand), read once, at the first failure text or frame capture.
backtrace_style backtrace_setting();

// Return addresses of the calling thread's stack; empty when backtraces are off.
std::vector<void*> capture_frames();

// A compiler's symbol or type name as the source writes it; the name itself when
// it cannot be demangled.
std::string demangle(const char* symbol);

// "stack backtrace:" and one numbered line per frame with its demangled function name.
std::string render_backtrace(const std::vector<void*>& frames, backtrace_style style);

}  // namespace runner::capture
