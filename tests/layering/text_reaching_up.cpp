// The runner's text folder including a folder built on it: this must not build.
#include "settings/environment.hpp"
#include "text/utf8.hpp"
