#!/usr/bin/python3
"""Peak resident memory of tarnela-calc holding a whole table, against its bound.

A table may cost at most twice its file size plus 16 MiB, whatever its shape.
For each shape and size the script writes a TSV table, runs one query against
it and then a short batch of queries, and takes each run's peak resident set
size from /usr/bin/time (getrusage of its child). Shapes:

  1-0       one node and one value per row
  1-1 wide  1,000 B nodes, one-digit values (two bytes a cell in the file)
  1-1 tall  4 B nodes, many A nodes
  2-2       10 AA x 10 A nodes per group column, 10 BB x 10 B nodes

  bench/engine/table_memory.py [--calc build/cli/tarnela-calc] [--work /tmp/tarnela-bench]
                               [--sizes 16,64] [--shapes 1-0,1-1w,1-1t,2-2]
"""
import argparse
import os
import random
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MIB = 1 << 20
LIMIT = 64 * MIB  # the largest table file


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--calc", default=os.path.join(REPO, "build", "cli", "tarnela-calc"))
    p.add_argument("--work", default="/tmp/tarnela-bench")
    p.add_argument("--sizes", default="16,64", help="table sizes in MiB")
    p.add_argument("--shapes", default="1-0,1-1w,1-1t,2-2")
    return p.parse_args()


def fill(f, budget, first, row):
    """Writes first, then rows row(i) while they fit in budget bytes; the row count."""
    f.write(first)
    size, i = len(first.encode()), 0
    while True:
        line = row(i)
        if size + len(line) > budget:
            return i
        f.write(line)
        size += len(line)
        i += 1


def write_table(path, shape, budget, rnd):
    """A table of shape of at most budget bytes; the scheme and one query for it."""
    digits = "0123456789"
    with open(path, "w") as f:
        if shape == "1-0":
            rows = fill(f, budget, "", lambda i: f"{i}\t{rnd.randint(0, 999)}.{rnd.randint(0, 9)}\n")
            return "1-0", [f"A={rows / 2:.1f}"]
        if shape == "1-1w":
            width = 1000
            header = "\t" + "\t".join(str(j) for j in range(width)) + "\n"
            cells = "\t".join(rnd.choice(digits) for _ in range(width))  # one row's worth, shifted
            rows = fill(f, budget, header, lambda i: f"{i}\t{cells[i % 2:]}{cells[:i % 2]}\n")
            return "1-1", [f"A={rows / 2:.1f}", "B=500.5"]
        if shape == "1-1t":
            header = "\t0\t10\t20\t30\n"
            rows = fill(f, budget, header,
                        lambda i: f"{i}\t" + "\t".join(f"{rnd.randint(0, 99)}.{rnd.randint(0, 9)}"
                                                       for _ in range(4)) + "\n")
            return "1-1", [f"A={rows / 2:.1f}", "B=15"]
        if shape == "2-2":
            n = 10
            head0 = "\t" + "".join("\t" + (str(g) if j == 0 else "") for g in range(n) for j in range(n))
            head1 = "\t" + "".join("\t" + (str(j) if g == 0 else "") for g in range(n) for j in range(n))
            values = "\t".join(rnd.choice(digits) + "." + rnd.choice(digits) for _ in range(n * n))
            # Whole AA groups only: rows of at most len(values) + 10 bytes.
            groups = (budget - len(head0) - len(head1) - 2) // (n * (len(values) + 10))
            f.write(head0 + "\n" + head1 + "\n")
            for aa in range(groups):
                for a in range(n):
                    f.write(f"{aa if a == 0 else ''}\t{a if aa == 0 else ''}\t{values}\n")
            return "2-2", [f"AA={groups / 2:.1f}", "A=4.5", "BB=4.5", "B=4.5"]
    raise ValueError(shape)


def peak_mib(cmd, report):
    """(exit status, peak RSS in MiB, stderr) of one run. /usr/bin/time measures
    it: a child of this script would count the script's own memory too (Linux
    keeps the peak across exec)."""
    r = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, *cmd], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    with open(report) as f:
        peak_kib = int(f.read().split()[-1])
    os.unlink(report)
    return r.returncode, peak_kib / 1024, r.stderr.decode(errors="replace").strip()


def main():
    args = parse_args()
    os.makedirs(args.work, exist_ok=True)
    calc = os.path.abspath(args.calc)
    rnd = random.Random(5)
    print(f"{'table':10}{'file MiB':>10}{'one query':>11}{'batch':>9}{'bound':>9}{'peak/size':>11}")
    worst = 0.0
    for size in (int(s) for s in args.sizes.split(",")):
        for shape in args.shapes.split(","):
            path = os.path.join(args.work, f"memory-{shape}-{size}.tsv")
            scheme, query = write_table(path, shape, min(size * MIB, LIMIT), rnd)
            file_mib = os.path.getsize(path) / MIB
            base = [calc, "--decimal-separator=.", scheme, f"--table={path}"]
            status, one, err = peak_mib(base + query, path + ".time")
            if status != 0:
                sys.exit(f"{shape} {size} MiB: status {status}: {err}")
            batch_path = path + ".queries"
            with open(batch_path, "w") as f:
                f.write("\t".join(q.split("=")[0] for q in query) + "\n")
                for _ in range(10_000):
                    f.write("\t".join(q.split("=")[1] for q in query) + "\n")
            status, batch, err = peak_mib(base + ["--tsv", batch_path], path + ".time")
            if status != 0:
                sys.exit(f"{shape} {size} MiB batch: status {status}: {err}")
            bound = 2 * file_mib + 16
            peak = max(one, batch)
            worst = max(worst, peak / bound)
            print(f"{shape:10}{file_mib:10.1f}{one:11.1f}{batch:9.1f}{bound:9.1f}{peak / file_mib:11.2f}"
                  f"{'' if peak <= bound else '  over the bound'}")
            os.unlink(path)
            os.unlink(batch_path)
    print(f"peak RSS in MiB (/usr/bin/time); bound = 2 x file + 16 MiB; "
          f"worst peak/bound {worst:.2f}")


if __name__ == "__main__":
    main()
