#!/usr/bin/env python3
"""Totals of one ctest run from its JUnit file (ctest --output-junit).

Prints a line for every test that failed, did not run, was skipped or is
disabled, then a last line "PASSED FAILED". As in ctest's own summary, a
test that skipped itself counts as passed and a disabled one not at all;
every other test that did not pass, including one that never started,
counts as failed. Exits 2 when the file is missing, unreadable or lists no
tests: such a run has not tested anything.
"""
import sys
import xml.etree.ElementTree as ET


def main(path):
    try:
        cases = ET.parse(path).getroot().iter("testcase")
    except (OSError, ET.ParseError) as e:
        print(f"!! no readable JUnit file {path}: {e}")
        return 2
    passed = failed = seen = 0
    for case in cases:
        seen += 1
        name, status = case.get("name", "?"), case.get("status", "")
        skipped, failure = case.find("skipped"), case.find("failure")
        if status == "run":
            passed += 1
        elif status == "disabled":
            print(f"   disabled: {name}")
        elif status == "notrun" and skipped is not None and skipped.get("message", "").startswith("SKIP_"):
            passed += 1
            print(f"   skipped: {name}")
        else:
            failed += 1
            why = failure if failure is not None else skipped
            reason = why.get("message", "") if why is not None else status
            print(f"   FAILED: {name} ({reason or status})")
    if seen == 0:
        print(f"!! {path} lists no tests")
        return 2
    print(passed, failed)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: ctest_totals.py JUNIT-FILE")
    sys.exit(main(sys.argv[1]))
