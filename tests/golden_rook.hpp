// The golden suite: its fixture, exposed for the fixture's own tests, and the
// registry that the suite program hands to the runner.
#pragma once

#include "fixture/checks.hpp"
#include "fixture/golden_files.hpp"
#include "fixture/process.hpp"
#include "fixture/project_root.hpp"
#include "fixture/sandbox.hpp"
#include "fixture/tool_command.hpp"
#include "runner/test.hpp"

// The nine scenarios, in ascending name order.
runner::test_registry golden_registry();
