#!/usr/bin/env python3
"""Times whole runs of korvante3 and korvante-qx on generated listings across
NP and NPOINTS, and prints the time per line-shape value and the peak
resident memory of each run.

usage: whole_runs.py BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = [(20, 200), (200, 20000), (2000, 2000), (2000, 20000), (20, 2000000)]


def run(binary, workdir):
    """Seconds and peak resident KiB of one run of `binary` in `workdir`.

    GNU time (Debian's package "time") reports the peak of the program alone;
    a child forked from this script would count the script's memory too.
    """
    report = os.path.join(workdir, "time.out")
    with open(os.path.join(workdir, "input"), "rb") as stdin:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, binary], stdin=stdin,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=workdir, check=True)
        elapsed = time.perf_counter() - start
    with open(report) as f:
        return elapsed, int(f.read().split()[-1])


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    print("%-12s %8s %9s %10s %12s %10s" % ("program", "NP", "NPOINTS", "seconds", "ns/value", "peak KiB"))
    for program in ("korvante3", "korvante-qx"):
        binary = os.path.join(build, program)
        for np_, npoints in CASES:
            with tempfile.TemporaryDirectory() as work:
                subprocess.run([sys.executable, os.path.join(HERE, "generate_listing.py"), program,
                                str(np_), str(npoints), work], check=True)
                seconds, peak = run(binary, work)
            values = np_ * (npoints + 1)
            print("%-12s %8d %9d %10.3f %12.2f %10d" % (program, np_, npoints, seconds, 1e9 * seconds / values, peak))


if __name__ == "__main__":
    main()
