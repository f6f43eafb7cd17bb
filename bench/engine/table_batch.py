#!/usr/bin/python3
"""Times a batch of queries against a whole 2-2 table next to the plain 2-2 batch, in pairs.

The table has 20 nodes on every argument (160,000 values; AA and BB descending).
The plain batch is gen_batch.py's, beside this script; the table batch has the
same number of rows, each only the four queries (drawn inside the table). Each
round runs the plain batch and then the table batch back to back under
/usr/bin/time -v, so that both see the same load; the report gives the medians
and the median of the rounds' ratios. Then the table's loading alone (a single
query, next to a single plain calculation), and a sample of the batch's rows
run again as single queries, which must give the same cells.

  bench/engine/table_batch.py [--calc build/cli/tarnela-calc] [--rows 1000000]
                              [--work /tmp/tarnela-bench] [--repeat 5] [--sample 200]
"""
import argparse
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batch import REPO, median, timed  # noqa: E402

NODES = 20


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--calc", default=os.path.join(REPO, "build", "cli", "tarnela-calc"))
    p.add_argument("--rows", type=int, default=1_000_000)
    p.add_argument("--work", default="/tmp/tarnela-bench")
    p.add_argument("--repeat", type=int, default=5)
    p.add_argument("--sample", type=int, default=200)
    return p.parse_args()


def nodes(rnd):
    out = []
    for k in range(4):
        x, axis = 0.0, []
        for _ in range(NODES):
            axis.append(-x if k % 2 == 0 else x)
            x += rnd.randint(100, 500) / 100
        out.append(axis)
    return out


def write_table(path, axes, rnd):
    aa, a, bb, b = ([f"{v:.2f}" for v in axis] for axis in axes)
    with open(path, "w") as f:
        f.write("\t" + "".join("\t" + (bb[g] if j == 0 else "")
                               for g in range(NODES) for j in range(NODES)) + "\n")
        f.write("\t" + "".join("\t" + (b[j] if g == 0 else "")
                               for g in range(NODES) for j in range(NODES)) + "\n")
        for i in range(NODES):
            for j in range(NODES):
                cells = [aa[i] if j == 0 else "", a[j] if i == 0 else ""]
                cells += [f"{rnd.uniform(-500, 500):.3f}" for _ in range(NODES * NODES)]
                f.write("\t".join(cells) + "\n")


def write_queries(path, axes, rows, rnd):
    with open(path, "w") as f:
        f.write("AA\tA\tBB\tB\n")
        for _ in range(rows):
            f.write("\t".join(f"{rnd.uniform(min(x), max(x)):.2f}" for x in axes) + "\n")


def main():
    args = parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(args.work, exist_ok=True)
    plain = os.path.join(args.work, f"batch22-{args.rows}.tsv")
    if not os.path.exists(plain):
        with open(plain + ".part", "wb") as out:
            subprocess.run([sys.executable, os.path.join(here, "gen_batch.py"), str(args.rows)],
                           stdout=out, check=True)
        os.rename(plain + ".part", plain)
    rnd = random.Random(20)
    axes = nodes(rnd)
    table = os.path.join(args.work, "table22-20.tsv")
    write_table(table, axes, rnd)
    queries = os.path.join(args.work, f"queries22-{args.rows}.tsv")
    if not os.path.exists(queries):
        write_queries(queries + ".part", axes, args.rows, rnd)
        os.rename(queries + ".part", queries)

    calc = os.path.abspath(args.calc)
    base = [calc, "--decimal-separator=.", "2-2"]
    runs = {"plain batch": [], "table batch": []}
    for _ in range(args.repeat):
        runs["plain batch"].append(timed(base + ["--tsv", plain], None,
                                         os.path.join(args.work, "plain.out")))
        runs["table batch"].append(timed(base + [f"--table={table}", "--tsv", queries], None,
                                         os.path.join(args.work, "table.out")))
    print(f"{args.rows} rows of scheme 2-2; table of {NODES}^4 values "
          f"({os.path.getsize(table) / 2**20:.1f} MiB of TSV); medians of {args.repeat} rounds")
    print(f"{'':14}{'wall s':>9}{'rows/s':>12}{'peak MiB':>10}{'CPU s':>8}{'ratio':>8}")
    for name, results in runs.items():
        wall, mib, cpu = (median([r[i] for r in results]) for i in range(3))
        ratio = median([r[0] / p[0] for r, p in zip(results, runs["plain batch"])])
        print(f"{name:14}{wall:9.2f}{args.rows / wall:12,.0f}{mib:10.1f}{cpu:8.2f}{ratio:8.3f}")
    print("ratio: median over the rounds of wall time / the plain batch's in the same round")

    # Loading: one query against the table, next to one plain calculation.
    one = [f"{n}={x[0]:.2f}" for n, x in zip(("AA", "A", "BB", "B"), axes)]
    plain_one = [f"{n}=1" for n in ("AA1", "A1", "BB1", "B1", "AA", "A", "BB", "B")] + \
                [f"{n}=2" for n in ("AA2", "A2", "BB2", "B2")] + \
                [f"V{r}{c}=1" for r in range(1, 5) for c in range(1, 5)]
    loads = {"table query": [], "plain one": []}
    for _ in range(args.repeat):
        loads["table query"].append(timed(base + [f"--table={table}", *one], None,
                                          os.path.join(args.work, "one.out")))
        loads["plain one"].append(timed(base + plain_one, None, os.path.join(args.work, "one.out")))
    for name, results in loads.items():
        wall, mib, cpu = (median([r[i] for r in results]) for i in range(3))
        print(f"{name:14}{wall:9.3f} s wall{cpu:8.3f} s CPU{mib:8.1f} MiB peak")

    # A sample of the batch's rows, again as single queries.
    with open(queries) as f, open(os.path.join(args.work, "table.out")) as g:
        f.readline(), g.readline()
        step = max(1, args.rows // args.sample)
        checked = 0
        for i, (q, line) in enumerate(zip(f, g)):
            if i % step:
                continue
            cells = line.rstrip("\n").split("\t")
            r = subprocess.run(base + [f"--table={table}"] +
                               [f"{n}={t}" for n, t in zip(("AA", "A", "BB", "B"), cells[:4])],
                               capture_output=True)
            want = (r.stdout.decode().rstrip("\n"), r.stderr.decode().rstrip("\n"))
            got = (cells[4], f"{cells[6]}: {cells[5]}" if cells[5] else "")
            if want != got:
                sys.exit(f"row {i}: batch {got}, single {want}")
            checked += 1
    print(f"check: {checked} sampled rows identical to single queries")


if __name__ == "__main__":
    main()
