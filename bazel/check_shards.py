#!/usr/bin/env python3
"""Checks the JUnit documents of a sharded Bazel run of the golden suite.

Usage: check_shards.py TESTLOGS_DIR SHARDS SUITE_PROGRAM PROJECT_ROOT

TESTLOGS_DIR is the test's directory under bazel-testlogs, holding
shard_I_of_SHARDS/test.xml for each shard. Together the shards must hold each
test that SUITE_PROGRAM --list names (the scenarios and the case files under
PROJECT_ROOT) exactly once, nothing else, and every shard must have run some of
them.
"""
import os
import pathlib
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def listed_tests(program, root):
    """The names of the tests the suite lists, in its order ("NAME: test" lines)."""
    env = dict(os.environ, GOLDEN_ROOK_PROJECT_ROOT=str(root))
    listing = subprocess.run([str(program), "--list"], env=env, check=True,
                             capture_output=True, text=True).stdout
    names = []
    for line in listing.splitlines():
        if line.endswith(": test"):
            names.append(line[:-len(": test")])
    if not names:
        raise SystemExit(f"{program} --list named no test:\n{listing}")
    return names


def main(testlogs, shards, program, root):
    expected = listed_tests(program, root)
    seen = {}
    problems = []
    for index in range(1, shards + 1):
        document = testlogs / f"shard_{index}_of_{shards}" / "test.xml"
        if not document.is_file():
            problems.append(f"{document}: missing")
            continue
        names = [case.get("name") for case in ElementTree.parse(document).iter("testcase")]
        print(f"shard {index} of {shards}: {' '.join(names) or '(none)'}")
        if not names:
            problems.append(f"{document}: no test ran in this shard")
        for name in names:
            seen.setdefault(name, []).append(index)
    for name in expected:
        if name not in seen:
            problems.append(f"{name}: in no shard")
        elif len(seen[name]) > 1:
            problems.append(f"{name}: in shards {seen[name]}")
    for name in sorted(set(seen) - set(expected)):
        problems.append(f"{name}: not a scenario or case of the suite")
    for problem in problems:
        print(f"error: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"{shards} shards: each of the {len(expected)} tests the suite lists ran exactly once")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__.strip().splitlines()[2])
    sys.exit(main(pathlib.Path(sys.argv[1]), int(sys.argv[2]), pathlib.Path(sys.argv[3]),
                  pathlib.Path(sys.argv[4])))
