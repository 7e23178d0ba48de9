#!/usr/bin/env bash
# The golden suite's work done by a plain shell: the nine scenarios run at once,
# each in a fresh sandbox home laid out like the suite's, each making its tool
# runs one after the other (nine direct runs and the two `bash -c` delivery
# pipelines), checking exit codes against the golden files and markers in
# standard error, and removing its home. Status 0 when every scenario passed.
#
# usage: suite_overhead.sh TOOL GOLDEN_DIR
set -u
tool=${1:?usage: suite_overhead.sh TOOL GOLDEN_DIR}
golden=${2:?usage: suite_overhead.sh TOOL GOLDEN_DIR}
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

# Runs the tool in $home with the arguments given; sets $status.
tool_run() {
    HOME=$home ROOK=$slashed LIVE="$slashed live" "$tool" "$@" \
        </dev/null >"$home.out" 2>"$home.err"
    status=$?
}

# Runs a delivery pipeline line through bash -c in $home; sets $status.
pipeline_run() {
    HOME=$home ROOK=$slashed LIVE="$slashed live" bash -c "$1" \
        </dev/null >"$home.out" 2>"$home.err"
    status=$?
}

# Fails unless $status is the golden exit code of $1.
expect_code() {
    local code
    read -r code <"$golden/$1.exitcode"
    [[ $status -eq $code ]] || { echo "exit code mismatch for $1: $status != $code" >&2; return 1; }
}

# Fails unless the tool's standard error contains $1.
expect_marker() {
    local err
    IFS= read -r -d '' err <"$home.err"
    [[ $err == *"$1"* ]] || { echo "stderr should contain '$1', got: $err" >&2; return 1; }
}

expect_stdout() {
    local out want
    IFS= read -r -d '' out <"$home.out"
    IFS= read -r -d '' want <"$golden/$1.stdout"
    [[ $out == "$want" ]] || { echo "stdout mismatch for $1" >&2; return 1; }
}

scenario() {
    make_home || return 1
    "$@"
    local result=$?
    drop_home
    return $result
}

cleanup_session_empty() { tool_run cleanup-session && expect_code cleanup_session_empty; }
deliver() {
    tool_run setup recvr
    pipeline_run "echo 'hello world' | $slashed deliver recvr senderid"
    expect_code deliver && expect_marker SENT:recvr || return 1
    tool_run stop recvr
    return 0
}
deliver_no_target() {
    pipeline_run "echo 'msg' | $slashed deliver nosuchid fromid"
    expect_code deliver_no_target && expect_marker NO_PERCH:nosuchid
}
list_empty() {
    tool_run list
    expect_code list_empty && expect_stdout list_empty && expect_marker "No rooks."
}
session_resume_empty() { tool_run session-resume; expect_code session_resume_empty; }
setup() {
    tool_run setup testid
    expect_code setup && expect_marker READY:testid &&
        [[ -e $home/.claude/hollowtree/rookery/testid/ready ]]
}
stop_all() { tool_run stop --all; expect_code stop_all; }
stop_nonexistent() {
    tool_run stop nosuchid
    expect_code stop_nonexistent && expect_marker STOPPED:nosuchid
}
unknown_cmd() {
    tool_run foobar
    expect_code unknown_cmd && expect_marker foobar && expect_marker Usage:
}

pids=()
for name in cleanup_session_empty deliver deliver_no_target list_empty session_resume_empty \
    setup stop_all stop_nonexistent unknown_cmd; do
    scenario "$name" &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
exit $failed
