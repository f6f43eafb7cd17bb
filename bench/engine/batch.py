#!/usr/bin/python3
"""Times tarnela-calc's 2-2 batch against the numpy peer on the same TSV, in pairs.

The data comes from gen_batch.py and the peer is peer_numpy.py, both beside this
script. Each repeat runs tarnela-calc and then the peer back to back under
/usr/bin/time -v (wall time, CPU time, peak RSS), so that both see the same load;
the report gives the median of each figure and the median of the pairs' ratios.
With --baseline, another tarnela-calc (an older build) joins each round, for a
before/after comparison on equal terms. The batch output is then checked: one
line per row, and a sample of rows run again through the single-calculation
mode must give exactly the same result, message and operand.

  bench/engine/batch.py [--calc build/cli/tarnela-calc] [--baseline OLD-tarnela-calc]
                        [--rows 1000000] [--work /tmp/tarnela-bench]
                        [--repeat 5] [--sample 300] [--format tsv|csv]
"""
import argparse
import os
import re
import subprocess
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--calc", default=os.path.join(REPO, "build", "cli", "tarnela-calc"))
    p.add_argument("--rows", type=int, default=1_000_000)
    p.add_argument("--baseline", help="another tarnela-calc timed in the same rounds")
    p.add_argument("--work", default="/tmp/tarnela-bench", help="data and outputs")
    p.add_argument("--repeat", type=int, default=5, help="rounds; medians are reported")
    p.add_argument("--format", choices=("tsv", "csv"), default="tsv",
                   help="csv: tarnela-calc reads the same rows as CSV (the peer keeps the TSV)")
    p.add_argument("--sample", type=int, default=300, help="rows checked against single mode")
    return p.parse_args()


def timed(cmd, stdin_path, stdout_path, env=None, cwd=None):
    """(wall seconds, peak RSS in MiB, CPU seconds) of one run, from /usr/bin/time -v."""
    report = stdout_path + ".time"
    with open(stdout_path, "wb") as out:
        stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
        r = subprocess.run(["/usr/bin/time", "-v", "-o", report, *cmd], stdin=stdin,
                           stdout=out, stderr=subprocess.PIPE, env=env, cwd=cwd)
        if stdin_path:
            stdin.close()
    if r.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({r.returncode}): {r.stderr.decode(errors='replace')}")
    text = open(report).read()
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", text)
    hours, minutes, seconds = wall.groups()
    wall_s = int(hours or 0) * 3600 + int(minutes) * 60 + float(seconds)
    rss_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    cpu_s = sum(float(re.search(rf"{kind} time \(seconds\): ([\d.]+)", text).group(1))
                for kind in ("User", "System"))
    return wall_s, rss_kib / 1024, cpu_s


def median(values):
    values = sorted(values)
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def check_against_single(calc, data, output, rows, sample, delimiter):
    """Every row answered; sampled rows equal to the single-calculation mode."""
    with open(data, encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        wanted = set(range(0, rows, max(1, rows // sample))) | {rows - 1}
        inputs = {}
        for i, line in enumerate(f):
            if i in wanted:
                inputs[i] = line.rstrip("\n").split("\t")
    outcomes = {}
    sampled = {}
    count = 0
    with open(output, encoding="utf-8") as f:
        out_header = f.readline().rstrip("\n").split(delimiter)
        if out_header[:len(header)] != header or len(out_header) != len(header) + 3:
            sys.exit(f"unexpected output header {out_header}")
        for i, line in enumerate(f):
            cells = line.rstrip("\n").split(delimiter)
            kind = cells[-2] or "ok"
            outcomes[kind] = outcomes.get(kind, 0) + 1
            if i in wanted:
                if cells[:len(header)] != inputs[i]:
                    sys.exit(f"row {i}: input cells not echoed: {cells}")
                sampled[i] = tuple(cells[len(header):])
            count += 1
    if count != rows:
        sys.exit(f"{count} output rows for {rows} input rows")
    for i, cells in sorted(sampled.items()):
        args = [f"{name}={text}" for name, text in zip(header, inputs[i])]
        r = subprocess.run([calc, "--decimal-separator=.", "2-2", *args], capture_output=True)
        out, err = r.stdout.decode(), r.stderr.decode()
        if r.returncode == 0:
            single = (out.rstrip("\n"), "", "")
        elif r.returncode == 1:
            name, _, message = err.rstrip("\n").partition(": ")
            single = ("", message, name)
        else:
            single = ("", err.rstrip("\n"), "")
        if single != cells:
            sys.exit(f"row {i}: batch gives {cells}, single calculation gives {single}")
    return len(sampled), outcomes


def compare_with_numpy(ours, theirs, delimiter):
    """Rows whose results differ by more than 0.1 % (+0.01): the peer computes in
    float64 without the near-zero rule and prints %.4g, so small differences are normal."""
    far = 0
    with open(ours, encoding="utf-8") as a, open(theirs) as b:
        a.readline()
        for line, peer in zip(a, b):
            result = line.rstrip("\n").split(delimiter)[-3]
            if result and abs(float(result) - float(peer)) > 0.001 * abs(float(peer)) + 0.01:
                far += 1
    return far


def main():
    args = parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    gen = os.path.join(here, "gen_batch.py")
    peer = os.path.join(here, "peer_numpy.py")
    os.makedirs(args.work, exist_ok=True)
    data = os.path.join(args.work, f"batch22-{args.rows}.tsv")
    if not os.path.exists(data):
        print(f"writing {data} ...", file=sys.stderr)
        with open(data + ".part", "wb") as out:
            subprocess.run([sys.executable, gen, str(args.rows)], stdout=out, check=True)
        os.rename(data + ".part", data)
    ours_in, delimiter, mode = data, "\t", "--tsv"
    if args.format == "csv":
        # The generator's cells hold no commas or quotes: the same rows as CSV.
        ours_in, delimiter, mode = data[:-4] + ".csv", ",", "--csv"
        if not os.path.exists(ours_in):
            with open(data, "rb") as src, open(ours_in + ".part", "wb") as out:
                for block in iter(lambda: src.read(1 << 20), b""):
                    out.write(block.replace(b"\t", b","))
            os.rename(ours_in + ".part", ours_in)

    peer_out = os.path.join(args.work, "numpy.out")
    # Some machines set these for other work; they slow numpy's start-up here.
    peer_env = {k: v for k, v in os.environ.items()
                if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}
    contenders = [("tarnela-calc", os.path.abspath(args.calc))]
    if args.baseline:
        contenders.append(("baseline", os.path.abspath(args.baseline)))
    runs = {name: [] for name, _ in contenders}
    runs["numpy peer"] = []
    loads = []
    for _ in range(args.repeat):
        for name, calc in contenders:
            runs[name].append(timed([calc, "--decimal-separator=.", "2-2", mode, ours_in], None,
                                    os.path.join(args.work, name + ".out")))
        runs["numpy peer"].append(timed(["/usr/bin/python3", peer, data], None, peer_out,
                                        env=peer_env, cwd="/"))
        loads.append(os.getloadavg()[0])

    size_mib = os.path.getsize(ours_in) / 2**20
    print(f"{args.rows} rows of scheme 2-2, {size_mib:.0f} MiB of {args.format.upper()}, "
          f"medians of {args.repeat} alternating rounds")
    print(f"{'':14}{'wall s':>9}{'rows/s':>12}{'peak MiB':>10}{'CPU s':>8}{'ratio':>8}")
    for name, results in runs.items():
        wall, mib, cpu = (median([r[i] for r in results]) for i in range(3))
        ratio = median([r[0] / p[0] for r, p in zip(results, runs["numpy peer"])])
        print(f"{name:14}{wall:9.2f}{args.rows / wall:12,.0f}{mib:10.1f}{cpu:8.2f}{ratio:8.3f}")
    print("ratio: median over the rounds of wall time / the peer's wall time in the same round")
    for name, results in runs.items():
        print(f"  {name} wall s by round: " + " ".join(f"{r[0]:.2f}" for r in results))
    print(f"load average during the rounds: {' '.join(f'{l:.1f}' for l in loads)} "
          f"on {os.cpu_count()} CPUs (a busy machine starves the batch's threads first)")

    ours_out = os.path.join(args.work, "tarnela-calc.out")
    checked, outcomes = check_against_single(args.calc, data, ours_out, args.rows, args.sample,
                                             delimiter)
    print(f"check: all {args.rows} rows answered {dict(sorted(outcomes.items()))}; "
          f"{checked} sampled rows identical to the single-calculation mode")
    print(f"numpy agreement: {compare_with_numpy(ours_out, peer_out, delimiter)} rows differ by "
          f"more than 0.1 %")


if __name__ == "__main__":
    main()
