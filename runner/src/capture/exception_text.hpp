// What a failure text says of an exception: its type as the source writes it
// and, for a standard exception, its what().
#pragma once

#include <optional>
#include <string>
#include <typeinfo>

namespace runner::capture {

struct exception_description {
    std::string type;                 // "<unknown>" when the system cannot tell
    std::optional<std::string> what;  // none unless it is a std::exception
};

// The demangled name of `type`.
std::string type_name(const std::type_info& type);

// The exception being handled; call only inside a handler.
exception_description handled_exception();

// "TYPE: WHAT", with "unknown exception" in place of a missing what().
std::string exception_text(const exception_description& exception);

}  // namespace runner::capture
