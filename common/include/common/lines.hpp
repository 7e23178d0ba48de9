// The one way the runner and the golden engine cut a text into lines.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace common {

// The lines of a text, in order, each with its line feed when it has one: a
// text that does not end with a line feed ends with a line without one, and an
// empty text has no line. The lines are views into the text.
class lines {
  public:
    explicit lines(std::string_view text) : text_(text) {}

    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        iterator() = default;
        iterator(std::string_view text, std::size_t start) : text_(text), start_(start) {
            find_end();
        }

        std::string_view operator*() const { return text_.substr(start_, end_ - start_); }
        iterator& operator++() {
            start_ = end_;
            find_end();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return start_ == other.start_; }

      private:
        void find_end() {
            const std::size_t feed = text_.find('\n', start_);
            end_ = feed == std::string_view::npos ? text_.size() : feed + 1;
        }

        std::string_view text_;
        std::size_t start_ = 0;
        std::size_t end_ = 0;
    };

    iterator begin() const { return {text_, 0}; }
    iterator end() const { return {text_, text_.size()}; }

  private:
    std::string_view text_;
};

// `line` without its final line feed, if it has one.
inline std::string_view without_feed(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return line;
}

}  // namespace common
