// The runner's output folder including a folder built on it: this must not build.
#include "output/stream.hpp"
#include "settings/environment.hpp"
