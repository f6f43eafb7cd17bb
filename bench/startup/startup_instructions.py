#!/usr/bin/env python3
"""Counts the instructions each start-up probe runs from exec to its first
painted frame (callgrind; the probe ends itself there), for the program and
the two yardsticks, and prints the program's ratio to each. Instruction counts
do not depend on the machine's load, unlike times. Run it on an X display
(startup.sh provides one).

The guard: the program may run at most GUARD times the instructions of the
window with one text line. Past it the script says FAIL and exits with 1.

usage: startup_instructions.py <build dir> [runs]
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

from startup_bench import probes  # the same three programs as the timed comparison

GUARD = 1.25  # the program against "same, one text line"


def instructions(command, out_dir, tag):
    out = os.path.join(out_dir, f"callgrind.{tag}")
    env = dict(os.environ, PAINT_PROBE_EXIT="1")
    result = subprocess.run(
        ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *command],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)
    if not result.stdout.startswith("painted "):
        sys.exit(f"{command[0]}: no paint reported\n{result.stderr[-2000:]}")
    with open(out) as f:
        for line in f:
            match = re.match(r"(?:summary|totals):\s+(\d+)", line)
            if match:
                return int(match.group(1))
    sys.exit(f"{out}: no instruction total")


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    programs = probes(build)
    for command in programs.values():  # warm-up: page cache and font cache
        env = dict(os.environ, PAINT_PROBE_EXIT="1")
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    counts = {name: [] for name in programs}
    with tempfile.TemporaryDirectory() as out_dir:
        for run in range(runs):
            for i, (name, command) in enumerate(programs.items()):
                counts[name].append(instructions(command, out_dir, f"{run}.{i}"))
    print(f"instructions from exec to the first painted frame (callgrind), median of {runs}")
    medians = {name: statistics.median(values) for name, values in counts.items()}
    for name, values in counts.items():
        print(f"{name:20} {medians[name] / 1e6:8.1f} M  ({min(values) / 1e6:.1f}-{max(values) / 1e6:.1f})")
    for base in ("minimal Qt window", "same, one text line"):
        print(f"ratio Тарнела / {base}: {medians['Тарнела'] / medians[base]:.3f}")
    ratio = medians["Тарнела"] / medians["same, one text line"]
    passed = ratio <= GUARD
    print(f"guard: {ratio:.3f} <= {GUARD}: {'PASS' if passed else 'FAIL'}")
    if not passed:
        sys.exit(1)


if __name__ == "__main__":
    main()
