// The JUnit document of a run, written to a file next to the console report: the
// junit form writes into memory, and the whole document is written when the run
// ends. A FIFO or a device at the path gets it directly; anything else gets it
// in one step (a temporary file beside the path, then a rename), so that a run
// that ends early or is killed leaves no half document behind.
#pragma once

#include <string>
#include <string_view>

#include "output/report_file.hpp"
#include "output/stream.hpp"
#include "report/colour_output.hpp"
#include "report/junit.hpp"

namespace runner::report {

class junit_file {
  public:
    // Opens where the document goes at once, so that a path that cannot be
    // written is known before any test runs. Throws output::report_file_error.
    junit_file(std::string path, bool show_output);

    // The junit form that makes the document; drive it like any report form.
    report& form() { return form_; }
    // Writes the document made so far and puts it in place. Throws
    // output::io_error.
    void commit();

    const std::string& path() const { return file_.path(); }

  private:
    class memory final : public output::output_stream {
      public:
        void write(std::string_view bytes) override { text += bytes; }
        void flush() override {}
        std::string text;
    };

    output::report_file file_;
    memory document_;
    colour_output plain_;
    junit_report form_;
};

}  // namespace runner::report
