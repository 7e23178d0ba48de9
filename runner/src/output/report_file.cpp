/*
 * Opens a report's destination on construction, writes straight to its descriptor and, on commit,
 * closes it before any temporary file is renamed into place. A descriptor of -1 means closed,
 * which the destructor checks.
 */
#include "output/report_file.hpp"

#include <system_error>
#include <utility>

#include "common/write_all.hpp"
#include "output/stream.hpp"

namespace runner::output {

report_file::report_file(std::string path) : path_(std::move(path)) {
    if (path_.empty()) throw report_file_error("the path is empty");
    std::error_code error;
    target_ = open_report_target(path_, error);
    if (target_.fd < 0) throw report_file_error(describe(error));
    if (!target_.temporary.empty()) {
        // A constructor that throws never gets its destructor run, so until temporary_ owns the
        // file, the descriptor and the file must be released here.
        try {
            temporary_.emplace(target_.temporary);
        } catch (...) {
            close_file(target_.fd, error);
            remove_file(target_.temporary);
            throw;
        }
    }
}

report_file::~report_file() {
    if (target_.fd >= 0) {
        std::error_code ignored;
        close_file(target_.fd, ignored);
    }
    // temporary_ removes the file unless it was put in place.
}

const std::string& report_file::written_path() const {
    return temporary_ ? temporary_->path() : path_;
}

void report_file::write(std::string_view bytes) {
    if (const std::error_code error = common::write_all(target_.fd, bytes))
        throw io_error(error, path_);
}

void report_file::commit() {
    std::error_code error;
    // The descriptor becomes -1 before the result is known, so the destructor does not repeat a
    // failed close.
    if (!close_file(std::exchange(target_.fd, -1), error)) throw io_error(error, path_);
    if (temporary_ && !temporary_->put_in_place(target_.replaced, error)) {
        throw io_error(error, path_);
    }
}

}  // namespace runner::output
