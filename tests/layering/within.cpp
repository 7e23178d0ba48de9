// What the golden engine may include of the runner: its public headers and the
// helpers it shares with it on purpose. This must build.
#include "output/os_error.hpp"
#include "output/random_names.hpp"
#include "output/write_all.hpp"
#include "runner/text.hpp"
#include "text/utf8.hpp"

bool layering_probe_within(const char* text) {
    return runner::is_utf8(text);
}
