/*
 * Describes the exception being handled by taking its type from the C++ ABI and its text from a
 * rethrow, then joins both into one line.
 */
#include "capture/exception_text.hpp"

#include <exception>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "capture/backtrace.hpp"

namespace runner::capture {

std::string type_name(const std::type_info& type) {
    return demangle(type.name());
}

exception_description handled_exception() {
    exception_description description{"<unknown>", std::nullopt};
#if __has_include(<cxxabi.h>)
    // This also names types outside std::exception: throw 42 gives "int".
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        description.type = type_name(*type);
    }
#endif
    try {
        // Outside a handler the pointer is null, and rethrowing null is undefined.
        if (const std::exception_ptr current = std::current_exception()) {
            std::rethrow_exception(current);
        }
    } catch (const std::exception& error) {
        description.what = error.what();
    } catch (...) {
        // Not a standard exception: no text of its own.
    }
    return description;
}

std::string exception_text(const exception_description& exception) {
    // For throw 42 this yields "int: unknown exception".
    return exception.type + ": " + exception.what.value_or("unknown exception");
}

}  // namespace runner::capture
