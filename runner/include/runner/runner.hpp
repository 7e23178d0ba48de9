// Everything a suite needs from the runner.
#pragma once

#include "runner/check.hpp"
#include "runner/exit_hook.hpp"
#include "runner/main.hpp"
#include "runner/print.hpp"
#include "runner/registration.hpp"
#include "runner/test.hpp"
#include "runner/thread.hpp"
