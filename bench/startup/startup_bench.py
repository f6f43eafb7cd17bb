#!/usr/bin/env python3
"""Starts the program and a do-nothing Qt window alternately and reports, for
each, the median time from exec to the first painted window and the resident
memory once idle. Run it on an X display (startup.sh provides one).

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


def run_once(command):
    exe = command[0]
    start = time.monotonic_ns()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = proc.stdout.readline()
        if not line.startswith("painted "):
            raise RuntimeError(f"{exe}: no paint reported")
        painted = int(line.split()[1])
        time.sleep(IDLE_SECONDS)
        rss = rss_kib(proc.pid)
    finally:
        proc.terminate()
        proc.wait(timeout=10)
    return (painted - start) / 1e6, rss


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    minimal = os.path.join(build, "bench/startup/startup_probe_minimal")
    programs = {
        "minimal Qt window": [minimal],
        "same, one text line": [minimal, "text"],
        "Тарнела": [os.path.join(build, "bench/startup/startup_probe_tarnela")],
    }
    results = {name: ([], []) for name in programs}
    for name, exe in programs.items():  # one warm-up each: the page cache
        run_once(exe)
    for _ in range(runs):
        for name, exe in programs.items():
            ms, rss = run_once(exe)
            results[name][0].append(ms)
            results[name][1].append(rss)
    print(f"{runs} runs each, alternating; medians (min-max)")
    print(f"{'':20} {'exec to first paint, ms':>28} {'idle RSS, KiB':>24}")
    for name, (times, rss) in results.items():
        print(f"{name:20} {statistics.median(times):12.1f} ({min(times):6.1f}-{max(times):6.1f})"
              f" {statistics.median(rss):12.0f} ({min(rss)}-{max(rss)})")
    base_t = statistics.median(results["minimal Qt window"][0])
    base_m = statistics.median(results["minimal Qt window"][1])
    t = statistics.median(results["Тарнела"][0])
    m = statistics.median(results["Тарнела"][1])
    print(f"ratio Тарнела / minimal: time {t / base_t:.3f}, memory {m / base_m:.3f}")
    text_t = statistics.median(results["same, one text line"][0])
    text_m = statistics.median(results["same, one text line"][1])
    print(f"ratio Тарнела / one text line: time {t / text_t:.3f}, memory {m / text_m:.3f}")


if __name__ == "__main__":
    main()
