#!/usr/bin/env bash
# Shows that the suite's Bazel test is hermetic, through a real shared cache.
#
# Starts an HTTP cache (nginx with WebDAV PUT) on a free loopback port, storing
# its entries in a scratch folder, and runs //:golden_rook_test three times on a
# copy of the workspace, each from a fresh output base, as separate machines
# sharing the cache would:
#   1. every shard runs and passes, and the results go to the cache;
#   2. every shard's result comes from the cache and no action runs locally;
#   3. after one case file's golden changes, the test runs again and fails.
# The cache server, the Bazel servers and the scratch folder are gone on every
# exit path. Usage: bazel/cache_test.sh [JOBS]
set -euo pipefail

jobs=${1:-2}
workspace=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/golden_rook_cache.XXXXXX")
nginx_pid=
output_bases=()

cleanup() {
  local status=$?
  for base in "${output_bases[@]}"; do
    (cd "$scratch/workspace" 2>/dev/null && bazel --output_base="$base" shutdown >/dev/null 2>&1) || true
  done
  if [[ -n $nginx_pid ]]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "cache test: $*" >&2
  exit 1
}

command -v nginx >/dev/null || fail "nginx is not installed (Debian: nginx-light)"

# The workspace's files as git knows them (committed or not), without any
# build output or Bazel link.
mkdir "$scratch/workspace"
(cd "$workspace" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do if [[ -e $file ]]; then printf '%s\0' "$file"; fi; done |
  tar --null -T - -cf -) | tar -xf - -C "$scratch/workspace"

# The cache server: the first free port from a random start, its storage, logs
# and temporary bodies in the scratch folder.
mkdir -p "$scratch/cache/store" "$scratch/cache/tmp"
user_line=
if [[ $(id -u) == 0 ]]; then
  user_line="user $(id -un) $(id -gn);"
fi
port=
for attempt in $(seq 1 20); do
  candidate=$((20000 + RANDOM % 30000))
  # A port something already answers on is not free.
  if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then continue; fi
  cat >"$scratch/cache/nginx.conf" <<EOF
$user_line
daemon off;
worker_processes 1;
pid $scratch/cache/nginx.pid;
error_log $scratch/cache/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $scratch/cache/tmp;
  proxy_temp_path $scratch/cache/tmp;
  fastcgi_temp_path $scratch/cache/tmp;
  uwsgi_temp_path $scratch/cache/tmp;
  scgi_temp_path $scratch/cache/tmp;
  server {
    listen 127.0.0.1:$candidate;
    root $scratch/cache/store;
    client_max_body_size 0;
    location / {
      dav_methods PUT;
      create_full_put_path on;
      dav_access user:rw;
    }
  }
}
EOF
  nginx -p "$scratch/cache" -c "$scratch/cache/nginx.conf" -e "$scratch/cache/error.log" &
  nginx_pid=$!
  for _ in $(seq 1 50); do
    if kill -0 "$nginx_pid" 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
      port=$candidate
      break
    fi
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n $port ]] && break
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=
done
[[ -n $port ]] || fail "no cache server could be started: $(tail -n 3 "$scratch/cache/error.log" 2>/dev/null)"
echo "cache test: cache server on 127.0.0.1:$port, storage in $scratch/cache/store"

# run NAME: one run of the test from a fresh output base; its output is kept in
# $scratch/NAME.log and shown; its status is in $run_status.
run() {
  local name=$1 base="$scratch/output_base_$1"
  output_bases+=("$base")
  echo "cache test: run $name (output base $base)"
  run_status=0
  (cd "$scratch/workspace" &&
    bazel --output_base="$base" test //:golden_rook_test --config=offline --jobs="$jobs" \
      --remote_cache="http://127.0.0.1:$port" --color=no --curses=no) \
    >"$scratch/$name.log" 2>&1 || run_status=$?
  grep -E '^(INFO: [0-9]+ processes|//:golden_rook_test|Executed|FAIL|ERROR)' "$scratch/$name.log" || true
  (cd "$scratch/workspace" && bazel --output_base="$base" shutdown >/dev/null 2>&1) || true
}

run first
[[ $run_status == 0 ]] || { cat "$scratch/first.log" >&2; fail "the first run failed (status $run_status)"; }
[[ -n $(find "$scratch/cache/store" -type f | head -n 1) ]] || fail "the first run stored nothing in the cache"

run second
[[ $run_status == 0 ]] || { cat "$scratch/second.log" >&2; fail "the second run failed (status $run_status)"; }
grep -qE '^//:golden_rook_test +\(cached\) PASSED' "$scratch/second.log" ||
  fail "the second run's result did not come from the cache"
processes=$(grep -E '^INFO: [0-9]+ processes' "$scratch/second.log" || true)
[[ $processes == *"remote cache hit"* ]] || fail "the second run took nothing from the cache: $processes"
if [[ $processes =~ (linux-sandbox|processwrapper-sandbox|local|worker) ]]; then
  fail "the second run ran actions of its own: $processes"
fi
shard_results=$(find "$scratch/output_base_second" -path '*/testlogs/golden_rook_test/shard_*_of_3/test.xml' | wc -l)
[[ $shard_results == 3 ]] || fail "the second run has $shard_results shard results, not 3"
echo "cache test: second run: all 3 shard results and every output came from the cache, nothing ran"

# One case's golden output no longer matches what the tool prints.
golden=tests/golden/rook/cases/help.stdout
[[ -f $scratch/workspace/$golden ]] || fail "$golden is missing"
echo "a line the tool does not print" >>"$scratch/workspace/$golden"
run third
[[ $run_status != 0 ]] || fail "the third run passed although $golden changed"
grep -qE '^//:golden_rook_test +FAILED' "$scratch/third.log" ||
  fail "the third run did not run the test again and report it failed"
grep -q 'golden_help' "$scratch/third.log" || fail "the third run's failure does not name golden_help"
echo "cache test: third run: the changed golden was seen, the test ran again and failed as it should"
echo "cache test: passed"
