#!/usr/bin/env bash
# One generated scale case done by a plain shell: a fresh sandbox home laid out
# like the suite's, `rook setup ID` and `rook list` in it, the last run's exit
# code and standard output compared with the case's golden files, and the home
# removed. Status 0 when it passed. The benchmark runs the cases with
# `xargs -P THREADS`, one bash a case.
#
# usage: scale_case.sh TOOL CASES_DIR NAME    (NAME is scale_N, its id idN)
set -u
tool=${1:?usage: scale_case.sh TOOL CASES_DIR NAME}
cases=${2:?usage: scale_case.sh TOOL CASES_DIR NAME}
name=${3:?usage: scale_case.sh TOOL CASES_DIR NAME}
id=id${name#scale_}
parent=${TMPDIR:-/tmp}
settings="{\"env\":{\"ROOK\":\"$tool\",\"LIVE\":\"$tool live\"},\"hooks\":{}}"
home=$(mktemp -d "$parent/.tmpXXXXXX") || exit 1
mkdir -p "$home/.claude/hollowtree/"{rookery,status,pulses,logs_latest} &&
    printf '%s' "$settings" >"$home/.claude/settings.json" || exit 1
export HOME=$home ROOK=$tool LIVE="$tool live"
"$tool" setup "$id" </dev/null >/dev/null 2>&1
setup_status=$?
out=$("$tool" list </dev/null 2>/dev/null)
status=$?
rm -rf -- "$home"
# $(...) drops the trailing line feeds of both sides alike.
[[ $setup_status == 0 && $status == $(<"$cases/$name.exitcode") &&
    $out == "$(<"$cases/$name.stdout")" ]]
