// Test doubles for the report forms: a stream that records what it is given and
// a terminal that marks colour changes in the same text ("<2>ok</>").
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/stream.hpp"
#include "report/colour_output.hpp"
#include "report/report.hpp"
#include "results/totals.hpp"
#include "terminal/terminal.hpp"

namespace runner::report::testing {

// What the run loop hands the forms.
using results::listing_counts;
using results::outcome;
using results::outcome_kind;
using results::run_totals;

class recording_stream final : public output::output_stream {
  public:
    void write(std::string_view bytes) override {
        text += bytes;
        writes.emplace_back(bytes);
        ++unflushed;
        if (unflushed > most_unflushed) most_unflushed = unflushed;
    }
    void flush() override {
        ++flushes;
        unflushed = 0;
    }

    std::string text;
    std::vector<std::string> writes;
    int flushes = 0;
    int unflushed = 0;       // writes since the last flush
    int most_unflushed = 0;  // the most writes ever left waiting for a flush
};

class marking_terminal final : public terminal::terminal {
  public:
    explicit marking_terminal(recording_stream& stream) : stream_(stream) {}
    void set_foreground(unsigned colour) override {
        stream_.text += "<" + std::to_string(colour) + ">";
    }
    void reset() override { stream_.text += "</>"; }

  private:
    recording_stream& stream_;
};

// A colour output over a recording stream, with or without a terminal.
struct console {
    explicit console(bool colour = false, bool with_terminal = true)
        : out(stream, with_terminal ? &term : nullptr, colour) {}
    recording_stream stream;
    marking_terminal term{stream};
    colour_output out;
};

inline test_description make_test(std::string name, test_kind kind = test_kind::integration) {
    test_description test;
    test.name = std::move(name);
    test.source_path = "tests/golden_rook.cpp";
    test.kind = kind;
    return test;
}

// Drives a form the way the run loop does: the outcome reaches the form with the
// totals as they stood before it, and is then added to them.
class run_driver {
  public:
    explicit run_driver(report& form) : form_(form) {}

    void start(std::size_t count, std::optional<std::uint64_t> seed = std::nullopt) {
        totals.total = count;
        form_.run_start(count, seed);
    }

    void finish(const test_description& test, outcome result, std::string output = {},
                std::optional<std::chrono::nanoseconds> duration = std::nullopt) {
        form_.test_outcome({test, result, duration, duration.value_or(std::chrono::nanoseconds{0}),
                            output, totals});
        results::record_outcome(totals, test, result, std::move(output));
    }

    // Serial runs announce the test just before its outcome.
    void run(const test_description& test, outcome result, std::string output = {},
             std::optional<std::chrono::nanoseconds> duration = std::nullopt) {
        form_.test_start(test);
        finish(test, std::move(result), std::move(output), duration);
    }

    bool end(std::chrono::nanoseconds duration = std::chrono::milliseconds(840)) {
        totals.duration = duration;
        return form_.run_finish(totals);
    }

    run_totals totals;

  private:
    report& form_;
};

inline const outcome passed{outcome_kind::passed, {}};
inline const outcome failed{outcome_kind::failed, {}};
inline const outcome ignored{outcome_kind::ignored, {}};
inline const outcome too_slow{outcome_kind::time_limit_exceeded, {}};
// A failed test whose failure text carried `message`.
inline outcome failed_because(std::string message) {
    return {outcome_kind::failed, std::move(message)};
}
inline outcome failed_with(std::string message) {
    return {outcome_kind::failed_with_message, std::move(message)};
}

}  // namespace runner::report::testing
