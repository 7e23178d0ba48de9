// The environment settings read outside the command line's parser: the backtrace
// style and the test threads' stack size, each from a value as the settings
// environment gives it.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "capture/backtrace.hpp"
#include "execution/test_thread.hpp"
#include "settings/variables.hpp"

namespace runner {
namespace {

TEST(EnvironmentSettings, BacktraceStyleFromItsVariable) {
    using capture::backtrace_style;
    const struct {
        std::optional<std::string> value;
        backtrace_style style;
    } cases[] = {
        {std::nullopt, backtrace_style::off}, {"0", backtrace_style::off},
        {"full", backtrace_style::full},      {"1", backtrace_style::short_form},
        {"", backtrace_style::short_form},    {"FULL", backtrace_style::short_form},
        {"00", backtrace_style::short_form},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capture::backtrace_style_of(c.value), c.style) << c.value.value_or("<unset>");
    }
}

TEST(EnvironmentSettings, StackSizeFromItsVariableElseTheDefault) {
    constexpr std::size_t fallback = execution::default_stack_size;
    const struct {
        std::optional<std::string> value;
        std::size_t bytes;
    } cases[] = {
        {std::nullopt, fallback},
        {"65536", 65536},
        {"0", 0},  // the thread's start raises it to the system's minimum
        {"", fallback},
        {"64k", fallback},
        {"-1", fallback},
        {"99999999999999999999", fallback},
    };
    for (const auto& c : cases) {
        const auto env = [&](const std::string& name) -> std::optional<std::string> {
            if (name == settings::min_stack_variable) return c.value;
            return std::nullopt;
        };
        EXPECT_EQ(execution::test_stack_size(env), c.bytes) << c.value.value_or("<unset>");
    }
}

}  // namespace
}  // namespace runner
