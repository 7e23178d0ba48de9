// What the golden engine may include of the runner: its public headers and the
// helpers it shares with it on purpose. This must build.
#include "common/os_error.hpp"
#include "common/random_names.hpp"
#include "common/utf8.hpp"
#include "common/write_all.hpp"
#include "runner/text.hpp"

bool layering_probe_within(const char* text) {
    return runner::is_utf8(text);
}
