#!/usr/bin/env python3
"""Starts the program and a do-nothing Qt window alternately and reports, for
each, the median time from exec to the first painted window, the CPU time the
process had used by then and the resident memory once idle. The CPU time
holds still when other work shares the machine; the wall time does not. Run
it on an X display (startup.sh provides one).

usage: startup_bench.py <build dir> [runs]
"""
import os
import statistics
import subprocess
import sys
import time

IDLE_SECONDS = 1.0


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def cpu_ms(pid):
    # The first field of schedstat: nanoseconds spent on a CPU.
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e6


def run_once(command):
    exe = command[0]
    start = time.monotonic_ns()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = proc.stdout.readline()
        if not line.startswith("painted "):
            raise RuntimeError(f"{exe}: no paint reported")
        painted = int(line.split()[1])
        cpu = cpu_ms(proc.pid)
        time.sleep(IDLE_SECONDS)
        rss = rss_kib(proc.pid)
    finally:
        proc.terminate()
        proc.wait(timeout=10)
    return (painted - start) / 1e6, cpu, rss


def probes(build):
    """The three programs measured side by side, by name."""
    minimal = os.path.join(build, "bench/startup/startup_probe_minimal")
    return {
        "minimal Qt window": [minimal],
        "same, one text line": [minimal, "text"],
        "Тарнела": [os.path.join(build, "bench/startup/startup_probe_tarnela")],
    }


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    programs = probes(build)
    results = {name: ([], [], []) for name in programs}
    for name, exe in programs.items():  # one warm-up each: the page cache
        run_once(exe)
    for _ in range(runs):
        for name, exe in programs.items():
            for column, value in zip(results[name], run_once(exe)):
                column.append(value)
    print(f"{runs} runs each, alternating; medians (min-max)")
    print(f"{'':20} {'exec to first paint, ms':>28} {'CPU by first paint, ms':>28} {'idle RSS, KiB':>24}")
    for name, (times, cpu, rss) in results.items():
        print(f"{name:20} {statistics.median(times):12.1f} ({min(times):6.1f}-{max(times):6.1f})"
              f" {statistics.median(cpu):12.1f} ({min(cpu):6.1f}-{max(cpu):6.1f})"
              f" {statistics.median(rss):12.0f} ({min(rss)}-{max(rss)})")
    medians = {name: [statistics.median(column) for column in columns] for name, columns in results.items()}
    t, c, m = medians["Тарнела"]
    for base in ("minimal Qt window", "same, one text line"):
        bt, bc, bm = medians[base]
        print(f"ratio Тарнела / {base}: time {t / bt:.3f}, CPU {c / bc:.3f}, memory {m / bm:.3f}")


if __name__ == "__main__":
    main()
