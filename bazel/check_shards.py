#!/usr/bin/env python3
"""Checks the JUnit documents of a sharded Bazel run of the golden suite.

Usage: check_shards.py TESTLOGS_DIR SHARDS PROJECT_ROOT

TESTLOGS_DIR is the test's directory under bazel-testlogs, holding
shard_I_of_SHARDS/test.xml for each shard. Together the shards must hold each of
the nine scenarios and each case file's test (golden_NAME for
tests/golden/rook/cases/NAME.case) exactly once, nothing else, and every shard
must have run some of them.
"""
import pathlib
import sys
import xml.etree.ElementTree as ElementTree

SCENARIOS = [
    "golden_cleanup_session_empty",
    "golden_deliver",
    "golden_deliver_no_target",
    "golden_list_empty",
    "golden_session_resume_empty",
    "golden_setup",
    "golden_stop_all",
    "golden_stop_nonexistent",
    "golden_unknown_cmd",
]


def main(testlogs, shards, root):
    cases = sorted((root / "tests/golden/rook/cases").glob("*.case"))
    expected = SCENARIOS + ["golden_" + case.stem for case in cases]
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
    print(f"{shards} shards: each of the {len(expected)} tests ran exactly once "
          f"({len(SCENARIOS)} scenarios, {len(cases)} case files)")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    sys.exit(main(pathlib.Path(sys.argv[1]), int(sys.argv[2]), pathlib.Path(sys.argv[3])))
