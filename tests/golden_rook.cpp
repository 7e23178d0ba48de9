#include "runner/runner.hpp"

runner::test_registry golden_registry() { return {}; }
