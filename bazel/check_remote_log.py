#!/usr/bin/env python3
"""Checks Bazel's JSON execution log of a run on a remote executor.

Usage: check_remote_log.py EXECUTION_LOG SHARDS

EXECUTION_LOG is the file --execution_log_json_file wrote: one JSON object per
spawn, one after another. Every spawn in it must have run remotely
("runner": "remote"), none may have been taken from a cache, and among them
must be exactly one test runner action per shard, 1 to SHARDS.
"""
import json
import pathlib
import re
import sys


def spawns(text):
    """The JSON objects of the log, in order (the log is not one JSON document)."""
    decoder = json.JSONDecoder()
    position = 0
    while True:
        while position < len(text) and text[position].isspace():
            position += 1
        if position == len(text):
            return
        spawn, position = decoder.raw_decode(text, position)
        yield spawn


def main(log, shards):
    entries = list(spawns(log.read_text(encoding="utf-8")))
    problems = []
    if not entries:
        problems.append(f"{log}: no spawn")
    test_shards = {}
    for spawn in entries:
        mnemonic = spawn.get("mnemonic", "?")
        what = spawn.get("progressMessage") or mnemonic
        if spawn.get("runner") != "remote":
            problems.append(f"{what}: ran by {spawn.get('runner')!r}, not remotely")
        if spawn.get("remoteCacheHit"):
            problems.append(f"{what}: taken from the remote cache")
        if mnemonic != "TestRunner":
            continue
        match = re.search(r"\(shard (\d+) of (\d+)\)$", what)
        if not match or int(match.group(2)) != shards:
            problems.append(f"{what}: not a shard of {shards}")
            continue
        index = int(match.group(1))
        test_shards.setdefault(index, []).append(spawn)
        print(f"execution log: {mnemonic} {what}: runner {spawn.get('runner')}, "
              f"exit code {spawn.get('exitCode', 0)}")
    for index in range(1, shards + 1):
        count = len(test_shards.get(index, []))
        if count != 1:
            problems.append(f"shard {index} of {shards}: {count} test runner actions, not 1")
    for problem in problems:
        print(f"error: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"execution log: all {len(entries)} spawns ran remotely, none from a cache, "
          f"the {shards} test runner actions included")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2])
    sys.exit(main(pathlib.Path(sys.argv[1]), int(sys.argv[2])))
