#!/usr/bin/env bash
# The layering the Bazel build enforces, as the CMake build does: the engine's
# view of the runner builds; an include reaching up the runner's folders, or into
# a folder the engine does not share, does not (tests/layering/).
set -uo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "layering check: $*" >&2
  exit 1
}

bazel build --config=offline //tests/layering:within >/dev/null 2>&1 ||
  fail "the engine's view of the runner does not build (bazel build //tests/layering:within)"
for probe in output_reaching_up:settings/environment engine_reaching_in:cli/options; do
  target=${probe%%:*} header=${probe#*:}
  if out=$(bazel build --config=offline "//tests/layering:$target" 2>&1); then
    fail "//tests/layering:$target builds, but its include of $header must not"
  fi
  grep -qE "$header\.hpp.*(No such file|not found)" <<<"$out" || {
    tail -n 20 <<<"$out" >&2
    fail "//tests/layering:$target failed for another reason than its include of $header"
  }
done
echo "layering check: the engine's view of the runner builds; an include reaching up the runner's folders or into one the engine does not share does not"
