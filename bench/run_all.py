#!/usr/bin/python3
"""Runs every performance target on this machine and prints each measured
figure beside its target. The targets are floors that the project holds with
margin even on a loaded machine, so that "NOT MET" marks a real regression.

usage: bench/run_all.py BUILD_DIR
BUILD_DIR is a Release build configured with -DKORVANTE_BENCH=ON (it holds
korvante3, korvante-qx, bench/loop_bench and bench/lane_bench). Needs Debian's python3-numpy and
GNU time (/usr/bin/time), and about 1 GB of free disk for the large listings.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

from whole_runs import run  # one run's seconds and peak memory

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # the interpreter that has Debian's numpy


def generate(program, np_, npoints, workdir):
    subprocess.run([PYTHON, os.path.join(HERE, "generate_listing.py"), program, str(np_), str(npoints), workdir],
                   check=True)


def line(name, figure, target, ok):
    print("%-78s %-28s %-16s %s" % (name, figure, target, "met" if ok else "NOT MET"))


def fastest_runs(binary):
    """Each Google Benchmark of `binary`, by name without its iteration count:
    of its repetitions, the one of least real time."""
    out = subprocess.run([binary, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration":
            name = b["run_name"].split("/iterations")[0]
            if name not in runs or b["real_time"] < runs[name]["real_time"]:
                runs[name] = b
    return runs


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    k3 = os.path.join(build, "korvante3")
    qx = os.path.join(build, "korvante-qx")
    print("%-78s %-28s %-16s %s" % ("target", "measured", "target", ""))

    # 1. korvante3's Gaussian sums with the empirical width against numpy.
    # numpy only sums; korvante3 also reads the listing and writes each grid
    # line with a write of its own as soon as it is summed, which keeps x3 out
    # of reach. Measured on an Intel Xeon with AVX-512 at 2.6 GHz: numpy 1.3 s,
    # korvante3 0.48 s in AVX-512 lanes, 0.78 s in AVX2 lanes and 1.7 s in its
    # portable loop; on a first-generation AMD EPYC (AVX2, no AVX-512) at
    # 2.0 GHz: numpy 2.46 s, korvante3's portable loop 2.91 s and its AVX2
    # lanes 1.78 s. So the floor, met wherever AVX2 is, is korvante3 at least
    # as fast as numpy.
    with tempfile.TemporaryDirectory() as work:
        generate("korvante3", 2000, 100000, work)
        ours = min(run(k3, work)[0] for _ in range(3))
        peer = min(float(subprocess.run([PYTHON, os.path.join(HERE, "numpy_peer.py"), os.path.join(work, "input")],
                                        check=True, capture_output=True, text=True).stdout) for _ in range(3))
    line("1 korvante3 NP 2000 NPOINTS 100000 vs numpy (sums only)",
         "%.3f s vs %.3f s: x%.2f" % (ours, peer, peer / ours), "x1.0 or more", peer / ours >= 1.0)

    # 2 and 4. The sort and korvante-qx's loop, from the Google Benchmark.
    loops = fastest_runs(os.path.join(build, "bench", "loop_bench"))
    sort_ms = loops["BM_SortByEnergy"]["real_time"]
    line("2 sort_by_energy, NP 10^6, four-decimal energies", "%.0f ms" % sort_ms, "under 1000 ms", sort_ms < 1000)
    loop = loops["BM_QxGridLoop"]["cpu_time"] / loops["BM_BareX87Loop"]["cpu_time"]
    line("4 korvante-qx grid loop vs bare x87 loop", "x%.3f" % loop, "x1.3 or less", loop <= 1.3)

    # 3 and 5. A million excitations: reading rate and peak memory.
    for program, binary in (("korvante3", k3), ("korvante-qx", qx)):
        for npoints in (-1, 200):
            with tempfile.TemporaryDirectory() as work:
                generate(program, 1000000, npoints, work)
                seconds, peak = run(binary, work)
                if npoints < 0:
                    # The reader alone: the whole run also writes a line of
                    # "impulses.dat" per excitation, one write each.
                    megabytes, _, rate = map(float, subprocess.run(
                        [os.path.join(build, "bench", "read_rate"), program, work], check=True,
                        capture_output=True, text=True).stdout.split())
                    line("3 %s reader, NP 10^6 (%.0f MB)" % (program, megabytes),
                         "%.0f MB/s (whole run %.2f s)" % (rate, seconds), "40 MB/s or more", rate >= 40)
            limit_kib = (72 * 1000000 + 8 * 2**20) / 1024
            line("5 %s peak memory, NP 10^6, NPOINTS %d" % (program, npoints),
                 "%.1f MB" % (peak * 1024 / 1e6), "%.1f MB or less" % (limit_kib * 1024 / 1e6), peak <= limit_kib)

    # 6. A small everyday job against /bin/true.
    with tempfile.TemporaryDirectory() as work:
        generate("korvante3", 20, 200, work)
        small = statistics.median(run(k3, work)[0] for _ in range(30))
        true = statistics.median(run("/bin/true", work)[0] for _ in range(30))
    line("6 korvante3 NP 20 NPOINTS 200 vs /bin/true (both via GNU time)",
         "%.2f ms vs %.2f ms: x%.2f" % (small * 1e3, true * 1e3, small / true), "x3 or less", small / true <= 3.0)

    # 7 and 8. The sums of the job of target 1 alone, in each lane path that
    # this machine has, against the portable loop. AVX2 lanes measured x2.2 to
    # x2.4 (Gaussian) and x2.0 (Lorentzian) on the Xeon above, and x1.6 and x1.75
    # for the whole job on the EPYC, whose cores split each 256-bit operation
    # in two. AVX-512 lanes measured x4.3 and x1.9 on the Xeon: the Lorentzian
    # is bound by its divisions, which wider registers do not speed up there.
    sums = fastest_runs(os.path.join(build, "bench", "lane_bench"))
    floors = {("gaussian", "avx2"): 1.5, ("gaussian", "avx512"): 3.0,
              ("lorentzian", "avx2"): 1.5, ("lorentzian", "avx512"): 1.5}
    for number, shape in ((7, "gaussian"), (8, "lorentzian")):
        portable = sums["BM_Korvante3Sums/%s/portable" % shape]["real_time"]
        for path, label in (("avx2", "AVX2"), ("avx512", "AVX-512")):
            fastest = sums.get("BM_Korvante3Sums/%s/%s" % (shape, path))
            if fastest is None:
                continue  # a path that this machine does not have
            timed = fastest["real_time"]
            floor = floors[(shape, path)]
            name = "%d korvante3 %s sums NP 2000 NPOINTS 100000, %s lanes vs portable" % (
                number, shape.capitalize(), label)
            line(name, "x%.2f" % (portable / timed), "x%.1f or more" % floor, portable / timed >= floor)

    # The exponential's check on 100 million arguments.
    out = subprocess.run([os.path.join(build, "bench", "exp_check"), "100"], capture_output=True, text=True)
    print("exp check:", out.stdout.strip())


if __name__ == "__main__":
    main()
