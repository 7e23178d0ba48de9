// The JUnit document of a run, written to a file next to the console report: the
// junit form writes into memory, and the whole document takes the file's place in
// one step when the run ends (a temporary file beside it, then a rename), so that
// a run that ends early or is killed leaves no half document behind.
#pragma once

#include <string>
#include <string_view>

#include "output/stream.hpp"
#include "report/colour_output.hpp"
#include "report/junit.hpp"

namespace runner::report {

class junit_file {
  public:
    // Creates the temporary file beside `path` at once, so that a path that cannot
    // be written is known before any test runs. Throws std::system_error.
    junit_file(std::string path, bool show_output);
    // Removes the temporary file when the document was never put in place.
    ~junit_file();
    junit_file(const junit_file&) = delete;
    junit_file& operator=(const junit_file&) = delete;

    // The junit form that makes the document; drive it like any report form.
    report& form() { return form_; }
    // Writes the document made so far and renames it over `path`. Throws
    // std::system_error.
    void commit();

    const std::string& path() const { return path_; }

  private:
    class memory final : public output::output_stream {
      public:
        void write(std::string_view bytes) override { text += bytes; }
        void flush() override {}
        std::string text;
    };

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    memory document_;
    colour_output plain_;
    junit_report form_;
};

}  // namespace runner::report
