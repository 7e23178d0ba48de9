// The golden engine including a runner folder it does not share: this must not
// build.
#include "cli/options.hpp"
#include "text/utf8.hpp"
