// The temporary files of the runner's report files that are not yet in place,
// known process-wide so that they are removed however the process ends: also on
// the end signals, whose thread does not unwind the owners' stacks.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>

namespace runner::output {

// One temporary file, known for the lifetime of this object.
class temporary_file {
  public:
    explicit temporary_file(std::string path);
    // Removes the file unless it was put in place or the process's end removed it.
    ~temporary_file();
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;

    // Renames the file over `target` in one step, unless the process's end has
    // removed it already (then nothing happens: the process is ending). False
    // with `error` set when the rename fails; the file is removed then.
    bool put_in_place(const std::string& target, std::error_code& error);

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::size_t id_;
};

// Removes every known temporary file; those still alive forget them. Safe from
// any thread, also while their owners write them.
void remove_temporary_files();

}  // namespace runner::output
