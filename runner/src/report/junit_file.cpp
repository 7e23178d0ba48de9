/*
 * Wires the junit form to a stream in memory: form_ writes through plain_ into document_, whose
 * text commit hands to file_.
 */
#include "report/junit_file.hpp"

#include <utility>

namespace runner::report {

junit_file::junit_file(std::string path, bool show_output)
    : file_(std::move(path)),
      plain_(document_, nullptr, false),
      form_(plain_, show_output, junit_times::always_measured) {}

void junit_file::commit() {
    file_.write(document_.text);
    file_.commit();
}

}  // namespace runner::report
