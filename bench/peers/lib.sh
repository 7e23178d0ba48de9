# What every peer's version of the nine scenarios shares, sourced by bash: a fresh
# sandbox home laid out like the suite's, tool runs in it with the suite's sandbox
# environment, and the checks against the golden files, each a function that
# fails (status 1, a message on standard error) when its check does not hold.
#
# Every function also works under set -e (bats): a read that meets the end of its
# file without a delimiter does not count as a failure.
#
# ROOK_BENCH_TOOL is the tool to run, ROOK_BENCH_GOLDEN the folder of golden files.
tool=${ROOK_BENCH_TOOL:?ROOK_BENCH_TOOL names the tool to run}
golden=${ROOK_BENCH_GOLDEN:?ROOK_BENCH_GOLDEN names the folder of golden files}
parent=${TMPDIR:-/tmp}
slashed=${tool//\\//}
settings="{\"env\":{\"ROOK\":\"$slashed\",\"LIVE\":\"$slashed live\"},\"hooks\":{}}"

# Sets $home to a new laid-out sandbox home; the tool's output goes next to it.
make_home() {
    home=$(mktemp -d "$parent/.tmpXXXXXX") || return 1
    mkdir -p "$home/.claude/hollowtree/"{rookery,status,pulses,logs_latest} || return 1
    printf '%s' "$settings" >"$home/.claude/settings.json"
}

drop_home() {
    rm -rf -- "$home" "$home.out" "$home.err"
}

# Runs the tool in $home with the arguments given; sets $exit_code (a status
# that is not 0 ends nothing, also under set -e).
tool_run() {
    HOME=$home ROOK=$slashed LIVE="$slashed live" "$tool" "$@" \
        </dev/null >"$home.out" 2>"$home.err" && exit_code=0 || exit_code=$?
}

# Runs a delivery pipeline line through bash -c in $home; sets $exit_code (a status
# that is not 0 ends nothing, also under set -e).
pipeline_run() {
    HOME=$home ROOK=$slashed LIVE="$slashed live" bash -c "$1" \
        </dev/null >"$home.out" 2>"$home.err" && exit_code=0 || exit_code=$?
}

# Fails unless $exit_code is the golden exit code of $1.
expect_code() {
    local code
    read -r code <"$golden/$1.exitcode" || :
    [[ $code =~ ^[0-9]+$ ]] || { echo "no exit code in $golden/$1.exitcode" >&2; return 1; }
    [[ $exit_code -eq $code ]] || { echo "exit code mismatch for $1: $exit_code != $code" >&2; return 1; }
}

# Fails unless the tool's standard error contains $1.
expect_marker() {
    local err
    IFS= read -r -d '' err <"$home.err" || :
    [[ $err == *"$1"* ]] || { echo "stderr should contain '$1', got: $err" >&2; return 1; }
}

# Fails unless the tool's standard output is the golden standard output of $1.
expect_stdout() {
    local out want
    IFS= read -r -d '' out <"$home.out" || :
    [[ -f $golden/$1.stdout ]] || { echo "no golden file $golden/$1.stdout" >&2; return 1; }
    IFS= read -r -d '' want <"$golden/$1.stdout" || :
    [[ $out == "$want" ]] || { echo "stdout mismatch for $1" >&2; return 1; }
}

# Fails unless the path $1 (relative to the home) exists.
expect_exists() {
    [[ -e $home/$1 ]] || { echo "$1 should exist in the home" >&2; return 1; }
}
