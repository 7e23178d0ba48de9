// Changes one environment variable for a scope and puts back what was there
// before, its value or its absence, so that a test's change cannot leak into the
// tests that run after it in the same process.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <stdlib.h>

class environment_guard {
  public:
    // Sets `name` to `value`, or unsets it when there is no value.
    environment_guard(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (!apply(value)) {
            throw std::system_error(errno, std::generic_category(), "cannot change " + name_);
        }
    }
    ~environment_guard() {
        if (!apply(old_)) ADD_FAILURE() << "cannot restore the environment variable " << name_;
    }
    environment_guard(const environment_guard&) = delete;
    environment_guard& operator=(const environment_guard&) = delete;

  private:
    bool apply(const std::optional<std::string>& value) const {
#ifdef _WIN32
        // An empty value removes the variable here.
        return ::_putenv_s(name_.c_str(), value ? value->c_str() : "") == 0;
#else
        return (value ? ::setenv(name_.c_str(), value->c_str(), 1) : ::unsetenv(name_.c_str())) ==
               0;
#endif
    }

    std::string name_;
    std::optional<std::string> old_;
};
