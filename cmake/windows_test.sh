#!/usr/bin/env bash
# Builds the Windows cross build in BUILD_DIR (CMake preset "windows") and runs
# its tests under wine: usage windows_test.sh BUILD_DIR JOBS.
#
# wine runs with a prefix of its own under the build folder and without its
# diagnostics. Its server is started first with every stream on /dev/null:
# started by the first test instead, wine's service processes would inherit
# that test's output pipe, and CTest would wait for them. The build itself runs
# programs under wine too (the test listings), so wine is ready before it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
jobs=${2:-2}

wine_dir=/usr/lib/wine
if [[ ! -x $wine_dir/wine64 ]]; then
  echo "windows-test: $wine_dir/wine64 not found (Debian: apt-get install wine64 wine)" >&2
  exit 1
fi
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "windows-test: x86_64-w64-mingw32-g++-posix not found (Debian: apt-get install g++-mingw-w64-x86-64-posix)" >&2
  exit 1
fi

export WINEDEBUG=-all
export WINEPREFIX=$PWD/$build/wine-prefix
mkdir -p "$WINEPREFIX"
# A server already running for this prefix serves as well.
"$wine_dir/wineserver" -p </dev/null >/dev/null 2>&1 || true
trap '"$wine_dir/wineserver" -k </dev/null >/dev/null 2>&1 || true' EXIT
"$wine_dir/wine64" cmd /c exit </dev/null >/dev/null 2>&1

[[ -f $build/CMakeCache.txt ]] || cmake --preset windows
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120
