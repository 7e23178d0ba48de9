// The terminal of a terminal description: colours are escape sequences written
// into the output stream.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "output/stream.hpp"
#include "terminal/description.hpp"
#include "terminal/parameters.hpp"
#include "terminal/terminal.hpp"

namespace runner::terminal {

class terminfo_terminal final : public terminal {
  public:
    // `out` must outlive the terminal.
    terminfo_terminal(description desc, output::output_stream& out);

    // Writes setaf for the colour, using the normal form of a bright colour (8 to
    // 15) that the terminal lacks; writes nothing for a colour it cannot show.
    void set_foreground(unsigned colour) override;
    // Writes the first of sgr0, sgr and op that the description has, if any.
    void reset() override;

    const description& capabilities() const { return description_; }

  private:
    void write(std::string_view name, const std::string& capability,
               std::span<const std::int32_t> parameters);

    description description_;
    output::output_stream& out_;
    unsigned colours_;
    static_variables statics_;
};

}  // namespace runner::terminal
