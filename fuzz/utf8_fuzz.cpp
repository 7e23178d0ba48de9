// Lossy UTF-8 decoding and the validity test, against a reference decoder written
// the other way round: it decodes the code point by its bit pattern and then
// rejects overlong forms, surrogates and values past U+10FFFF, where the runner's
// decoder checks byte ranges as it goes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "runner/text.hpp"

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

std::uint8_t byte_at(std::string_view s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}

// The length a lead byte announces; 0 for a byte that cannot lead.
std::size_t announced_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 0;
}

// Whether `sequence` (exactly the announced length) encodes a Unicode scalar
// value in its shortest form.
bool well_formed(std::string_view sequence) {
    const std::size_t n = sequence.size();
    if (n == 1) return byte_at(sequence, 0) < 0x80;
    std::uint32_t value = byte_at(sequence, 0) & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte_at(sequence, k) & 0xC0) != 0x80) return false;
        value = (value << 6) | (byte_at(sequence, k) & 0x3F);
    }
    constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    return value >= shortest[n] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

// Length of the well-formed sequence at `at`, or 0.
std::size_t sequence_at(std::string_view s, std::size_t at) {
    const std::size_t n = announced_length(byte_at(s, at));
    if (n == 0 || at + n > s.size()) return 0;
    return well_formed(s.substr(at, n)) ? n : 0;
}

// Whether `prefix` (shorter than its announced length) can be completed into a
// well-formed sequence. Only the second byte narrows the range of values, so the
// bytes after it may be filled with any continuation byte.
bool completable(std::string_view prefix) {
    const std::size_t n = announced_length(byte_at(prefix, 0));
    if (n <= prefix.size()) return false;
    std::string candidate(prefix);
    if (candidate.size() == 1) {
        for (unsigned second = 0x80; second <= 0xBF; ++second) {
            std::string trial = candidate + static_cast<char>(second);
            trial.resize(n, '\x80');
            if (well_formed(trial)) return true;
        }
        return false;
    }
    candidate.resize(n, '\x80');
    return well_formed(candidate);
}

// The maximal subpart at `at`: its longest completable prefix, at least one byte.
std::size_t maximal_subpart(std::string_view s, std::size_t at) {
    for (std::size_t k = 3; k >= 2; --k) {
        if (at + k <= s.size() && completable(s.substr(at, k))) return k;
    }
    return 1;
}

bool reference_is_utf8(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t n = sequence_at(s, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

std::string reference_lossy(std::string_view s) {
    std::string out;
    for (std::size_t at = 0; at < s.size();) {
        if (const std::size_t n = sequence_at(s, at); n != 0) {
            out.append(s.substr(at, n));
            at += n;
        } else {
            out.append(replacement);
            at += maximal_subpart(s, at);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);

    const bool valid = runner::is_utf8(input);
    fuzz::require(valid == reference_is_utf8(input), "is_utf8 agrees with the reference decoder");

    const std::string decoded = runner::utf8_lossy(input);
    fuzz::require(decoded == reference_lossy(input),
                  "utf8_lossy replaces exactly the maximal subparts", decoded);
    fuzz::require(runner::is_utf8(decoded), "utf8_lossy gives valid UTF-8", decoded);
    if (valid) fuzz::require(decoded == input, "valid input comes back unchanged", decoded);
    fuzz::require(runner::utf8_lossy(decoded) == decoded, "decoding twice changes nothing");
    return 0;
}
