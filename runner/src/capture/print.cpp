/*
 * Hands text unchanged to the capture sink, marked as output or error.
 */
#include "runner/print.hpp"

#include "capture/sink.hpp"

namespace runner {

void print(std::string_view text) {
    capture::write(capture::stream::out, text);
}
void eprint(std::string_view text) {
    capture::write(capture::stream::err, text);
}

}  // namespace runner
