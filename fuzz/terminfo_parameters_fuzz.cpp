// Expansion of parameterised capability strings.
//
// Input layout: the first byte gives the number of parameters (modulo 13, so
// that more than the nine a string can use occur too), then each parameter as
// four little-endian bytes, then the capability string.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "terminal/parameters.hpp"

namespace {

struct fuzz_case {
    std::vector<std::int32_t> parameters;
    std::string_view capability;
};

fuzz_case decode(std::string_view input) {
    fuzz_case result;
    if (input.empty()) return result;
    const std::size_t count = static_cast<unsigned char>(input.front()) % 13;
    input.remove_prefix(1);
    for (std::size_t i = 0; i < count && input.size() >= 4; ++i) {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(input[k])) << (8 * k);
        }
        result.parameters.push_back(static_cast<std::int32_t>(value));
        input.remove_prefix(4);
    }
    result.capability = input;
    return result;
}

// The output, or the refusal's message prefixed so the two cannot be confused.
std::string outcome(std::string_view capability, std::span<const std::int32_t> parameters,
                    runner::terminal::static_variables& statics) {
    try {
        return "expanded: " + runner::terminal::expand(capability, parameters, statics);
    } catch (const runner::terminal::expansion_error& error) {
        return std::string("refused: ") + error.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_case input = decode(fuzz::bytes_of(data, size));
    // The capability string on its own heap block, so that reading past its end
    // is caught.
    const std::vector<char> text(input.capability.begin(), input.capability.end());
    const std::string_view capability(text.data(), text.size());

    runner::terminal::static_variables statics;
    const std::string first = outcome(capability, input.parameters, statics);

    // Missing parameters are 0, and only nine are ever read.
    std::vector<std::int32_t> padded(input.parameters);
    padded.resize(9, 0);
    runner::terminal::static_variables fresh;
    fuzz::require(outcome(capability, padded, fresh) == first, "missing parameters behave as zeros",
                  first);
    fuzz::require(fresh.values == statics.values, "the static variables end the same way");
    return 0;
}
