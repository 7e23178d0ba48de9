// A file a run writes besides its console report (the log file, the JUnit
// document, the shard status file), opened before any test runs. A FIFO or a
// device at its path is written directly; anything else is written to a
// temporary file beside the path, made under a random name that no other user
// can take or redirect, which takes the path's place when the file is complete.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "output/file.hpp"
#include "output/temporary_files.hpp"

namespace runner::output {

// A report file that cannot be opened: what() is the reason ("the path is
// empty", "Is a directory (os error 21)", ...).
class report_file_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class report_file {
  public:
    // Opens where the file is written (see open_report_target). Throws
    // report_file_error.
    explicit report_file(std::string path);
    // Closes the file; a temporary file not put in place is removed.
    ~report_file();
    report_file(const report_file&) = delete;
    report_file& operator=(const report_file&) = delete;

    // Writes every byte; throws io_error naming the path.
    void write(std::string_view bytes);
    // Closes the file and puts the temporary file in the path's place. Throws
    // io_error naming the path. Once only.
    void commit();

    const std::string& path() const { return path_; }
    // Where the bytes go until commit: the temporary file, or the path itself.
    const std::string& written_path() const;

  private:
    std::string path_;
    report_target target_;
    std::optional<temporary_file> temporary_;
};

}  // namespace runner::output
