// Names that nothing else is likely to have chosen, for the files the runner
// makes beside others (the temporary file of a report file).
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace common {

// A source of random names made of lower-case letters and digits, seeded from
// the system's random device (read once a process) and the number of sources
// made before it; one per search for a free name.
class random_names {
  public:
    random_names();

    // A new name of `length` characters.
    std::string next(std::size_t length);

  private:
    std::mt19937 engine_;
};

}  // namespace common
