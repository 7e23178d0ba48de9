#!/usr/bin/env bash
# Shows that the suite's Bazel test runs on a remote execution service.
#
# Builds Bazel's reference remote worker from Debian's sources (bazel-bootstrap-
# source) with one javac call against the classes of Bazel's own server jar,
# bound to 127.0.0.1 by bazel/remote_worker_loopback.patch, and starts it on a
# free loopback port with its Linux sandbox on and the network blocked in it,
# its work and storage folders in a scratch folder. Then, on a copy of the
# workspace and from a fresh output base, with every action remote, no local
# fallback and no cached result accepted:
#   1. //:golden_rook_test builds and passes; Bazel's process summary and its
#      execution log show every action, the three test runner actions
#      included, run on the worker, and each test the suite lists ran in
#      exactly one shard;
#   2. after one case file's golden changes, the test runs on the worker again
#      and fails for that case, and its actual output comes back.
# The Bazel server and the worker are stopped by their ids, waited for, and
# shown gone (no process left, nothing listening on the port), and the scratch
# folder is removed, on every exit path. Usage: bazel/remote_test.sh [JOBS]
set -euo pipefail

jobs=${1:-2}
workspace=$(cd "$(dirname "$0")/.." && pwd)
worker_sources=/usr/src/bazel-bootstrap/src/tools/remote/src/main/java/com/google/devtools/build/remote/worker
server_jar=/usr/share/bazel/A-server.jar
sandbox_binary=/usr/share/bazel/linux-sandbox
shards=3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/golden_rook_remote.XXXXXX")
output_base="$scratch/output_base"
worker_pid=
bazel_pid=
port=

say() {
  echo "remote test: $*"
}

fail() {
  echo "remote test: $*" >&2
  exit 1
}

# wait_gone PID SECONDS: true once no process PID exists, false if one still
# does after SECONDS.
wait_gone() {
  local tries=$(($2 * 10))
  while kill -0 "$1" 2>/dev/null; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
}

# listeners PORT: the local addresses of the TCP sockets listening on PORT.
listeners() {
  ss -Hltn "sport = :$1" | awk '{print $4}'
}

# stop_bazel: shuts the Bazel server down, stops it by its id if it lingers,
# and waits for it; fails if it is still there.
stop_bazel() {
  if [[ -z $bazel_pid && -f $output_base/server/server.pid.txt ]]; then
    bazel_pid=$(cat "$output_base/server/server.pid.txt")
  fi
  [[ -n $bazel_pid ]] || return 0
  (cd "$scratch/workspace" && bazel --output_base="$output_base" shutdown >/dev/null 2>&1) || true
  if ! wait_gone "$bazel_pid" 30; then
    kill "$bazel_pid" 2>/dev/null || true
    if ! wait_gone "$bazel_pid" 10; then
      echo "remote test: the Bazel server (pid $bazel_pid) is still running" >&2
      return 1
    fi
  fi
}

# stop_worker: stops the worker's process group by its id (the worker leads it)
# and waits for the worker; fails if a process of the group is left.
stop_worker() {
  [[ -n $worker_pid ]] || return 0
  kill -TERM -- "-$worker_pid" 2>/dev/null || true
  if ! wait_gone "$worker_pid" 30; then
    kill -KILL -- "-$worker_pid" 2>/dev/null || true
  fi
  wait "$worker_pid" 2>/dev/null || true
  if pgrep -g "$worker_pid" >/dev/null; then
    echo "remote test: processes of the worker's group $worker_pid are left:" \
      "$(pgrep -g "$worker_pid" | tr '\n' ' ')" >&2
    return 1
  fi
}

# stop_all: stops the Bazel server and the worker, then checks that nothing
# listens on the worker's port any more.
stop_all() {
  local status=0
  stop_bazel || status=1
  stop_worker || status=1
  if [[ -n $port && -n $(listeners "$port") ]]; then
    echo "remote test: port $port still has a listener: $(listeners "$port" | tr '\n' ' ')" >&2
    status=1
  fi
  if [[ $status == 0 && -n $worker_pid ]]; then
    say "stopped: ${bazel_pid:+the Bazel server (pid $bazel_pid) and }the worker (pid $worker_pid)" \
      "gone, no process of the worker's group is left, nothing listens on port $port"
  fi
  bazel_pid= worker_pid= port=
  return "$status"
}

cleanup() {
  local status=$?
  stop_all || status=1
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for program in bazel java javac patch ss pgrep python3; do
  command -v "$program" >/dev/null || fail "$program is not installed"
done
[[ -d $worker_sources ]] || fail "$worker_sources is missing (Debian: bazel-bootstrap-source)"
[[ -f $server_jar && -x $sandbox_binary ]] ||
  fail "$server_jar or $sandbox_binary is missing (Debian: bazel-bootstrap-data)"

# The worker: its sources copied and bound to loopback, compiled against the
# classes Bazel's server jar holds; the sandbox binary, which the worker loads
# as the resource /main/tools/linux-sandbox, beside the classes.
begun=$SECONDS
mkdir -p "$scratch/worker/src" "$scratch/worker/classes" "$scratch/worker/resources/main/tools" \
  "$scratch/worker/work" "$scratch/worker/cas"
cp -R "$worker_sources/." "$scratch/worker/src"
patch --quiet -d "$scratch/worker/src" -p1 <"$workspace/bazel/remote_worker_loopback.patch" ||
  fail "the loopback patch does not apply to $worker_sources"
find "$scratch/worker/src" -name '*.java' -print0 >"$scratch/worker/sources"
xargs -0 javac -nowarn -d "$scratch/worker/classes" -cp "$server_jar" <"$scratch/worker/sources" \
  >"$scratch/worker/javac.log" 2>&1 || { cat "$scratch/worker/javac.log" >&2; fail "the worker does not compile"; }
cp -L "$sandbox_binary" "$scratch/worker/resources/main/tools/linux-sandbox"
say "worker built from Debian's sources in $((SECONDS - begun))s"

# The worker on the first free port from a random start, in a process group of
# its own, with its sandbox on and no network in it.
for attempt in $(seq 1 10); do
  candidate=$((20000 + RANDOM % 30000))
  [[ -z $(listeners "$candidate") ]] || continue
  setsid java -Djava.net.preferIPv4Stack=true \
    -cp "$scratch/worker/classes:$scratch/worker/resources:$server_jar" \
    com.google.devtools.build.remote.worker.RemoteWorker \
    --listen_port="$candidate" --work_path="$scratch/worker/work" --cas_path="$scratch/worker/cas" \
    --sandboxing --sandboxing_block_network --jobs="$jobs" \
    </dev/null >"$scratch/worker/worker.log" 2>&1 &
  worker_pid=$!
  for _ in $(seq 1 600); do
    kill -0 "$worker_pid" 2>/dev/null || break
    if ss -Hltnp "sport = :$candidate" | grep -q "pid=$worker_pid,"; then
      port=$candidate
      break
    fi
    sleep 0.1
  done
  [[ -n $port ]] && break
  stop_worker || true
  worker_pid=
done
[[ -n $port ]] || fail "no worker could be started: $(tail -n 5 "$scratch/worker/worker.log" 2>/dev/null)"
[[ $(ps -o pgid= -p "$worker_pid" | tr -d ' ') == "$worker_pid" ]] ||
  fail "the worker (pid $worker_pid) does not lead its own process group"
addresses=$(ss -Hltnp | grep "pid=$worker_pid," | awk '{print $4}' | sort -u | paste -sd ' ')
[[ $addresses == "127.0.0.1:$port" ]] || fail "the worker listens on $addresses, not on 127.0.0.1:$port only"
grep -q 'Starting gRPC server' "$scratch/worker/worker.log" || fail "the worker did not start its server"
say "worker (pid $worker_pid) listening on $addresses only, sandboxed with the network blocked," \
  "work and storage in $scratch/worker"

# The workspace's files as git knows them (committed or not), without any
# build output or Bazel link.
mkdir "$scratch/workspace"
(cd "$workspace" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do if [[ -e $file ]]; then printf '%s\0' "$file"; fi; done |
  tar --null -T - -cf -) | tar -xf - -C "$scratch/workspace"

# run NAME: one run of the test on the worker, from the one output base (fresh
# for the first run); its output is kept in $scratch/NAME.log and its key lines
# shown, its execution log in $scratch/NAME.exec.json; its status is in
# $run_status.
run() {
  local name=$1
  say "run $name (output base $output_base)"
  run_status=0
  (cd "$scratch/workspace" &&
    bazel --output_base="$output_base" test //:golden_rook_test --config=offline --jobs="$jobs" \
      --remote_executor="grpc://127.0.0.1:$port" --spawn_strategy=remote --noremote_local_fallback \
      --noremote_accept_cached --execution_log_json_file="$scratch/$name.exec.json" \
      --color=no --curses=no) >"$scratch/$name.log" 2>&1 || run_status=$?
  if [[ -z $bazel_pid && -f $output_base/server/server.pid.txt ]]; then
    bazel_pid=$(cat "$output_base/server/server.pid.txt")
  fi
  grep -E '^(INFO: [0-9]+ processes|INFO: Elapsed|//:golden_rook_test|Executed|FAIL|ERROR)' "$scratch/$name.log" || true
}

# info KEY: what bazel info tells of the output base.
info() {
  (cd "$scratch/workspace" && bazel --output_base="$output_base" info --config=offline "$1" 2>/dev/null)
}

# check_remote NAME: every process of the run's summary ran remotely (or was
# Bazel's own), as its execution log shows for each spawn.
check_remote() {
  local processes
  processes=$(grep -E '^INFO: [0-9]+ processes' "$scratch/$1.log" || true)
  [[ $processes =~ ^INFO:\ [0-9]+\ processes:\ ([0-9]+\ internal,\ )?[0-9]+\ remote\.$ ]] ||
    fail "the $1 run did not run every action remotely: ${processes:-no process summary}"
  python3 "$workspace/bazel/check_remote_log.py" "$scratch/$1.exec.json" "$shards" ||
    fail "the $1 run's execution log shows spawns that did not run on the worker"
}

run first
[[ $run_status == 0 ]] || {
  cat "$scratch/first.log" >&2
  tail -n 20 "$scratch/worker/worker.log" >&2
  fail "the first run failed (status $run_status)"
}
check_remote first
python3 "$workspace/bazel/check_shards.py" "$(info bazel-testlogs)/golden_rook_test" "$shards" \
  "$(info bazel-bin)/golden_rook_test" "$scratch/workspace" || fail "the shards' results do not add up"
say "first run: built and tested on the worker, every shard passed"

# One case's golden output no longer matches what the tool prints.
golden=tests/golden/rook/cases/help.stdout
[[ -f $scratch/workspace/$golden ]] || fail "$golden is missing"
echo "a line the tool does not print" >>"$scratch/workspace/$golden"
run second
[[ $run_status != 0 ]] || fail "the second run passed although $golden changed"
grep -qE '^//:golden_rook_test +FAILED' "$scratch/second.log" ||
  fail "the second run did not run the test again and report it failed"
grep -q 'fails remotely' "$scratch/second.log" || fail "the second run's failure is not reported as remote"
grep -E '^test golden_help \.\.\. FAILED' "$scratch/second.log" ||
  fail "the second run's failure does not name golden_help"
# The failure as the suite reports it: the golden file against the actual output.
awk -v start="--- golden $golden" '$0 == start { on = 1 } /^to accept/ { on = 0 } on' "$scratch/second.log"
check_remote second
actual=$(find "$(info bazel-testlogs)/golden_rook_test" -path '*/test.outputs/outputs.zip' -exec \
  python3 -c 'import sys, zipfile
for name in zipfile.ZipFile(sys.argv[1]).namelist():
    if name == sys.argv[2]: print(sys.argv[1])' {} "$golden" \;)
[[ -n $actual ]] || fail "no shard's undeclared outputs hold the actual $golden"
say "second run: golden_help failed on the worker; its actual output came back in" \
  "${actual#"$output_base/"}"

stop_all || fail "the Bazel server or the worker did not stop"
say "passed"
