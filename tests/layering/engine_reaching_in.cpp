// The golden engine including a runner folder it does not share: this must not
// build.
#include "cli/options.hpp"
#include "common/utf8.hpp"
