#!/usr/bin/env bash
# Installs the peers that `make bench` measures the suite against, from Debian's
# packages, when they are missing, and says which it installs: cram (cram3 in
# python3-cram), shelltestrunner (shelltest), bats, and GNU parallel, which
# `bats --jobs` needs.
set -eu
missing=()
command -v cram3 >/dev/null || missing+=(python3-cram)
command -v shelltest >/dev/null || missing+=(shelltestrunner)
command -v bats >/dev/null || missing+=(bats)
command -v parallel >/dev/null || missing+=(parallel)
if ((${#missing[@]} == 0)); then
    exit 0
fi
echo "bench: installing the peers' packages: ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
    echo "bench: run as root, or install them first: apt-get install ${missing[*]}" >&2
    exit 1
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
