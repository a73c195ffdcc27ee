#!/usr/bin/python3
"""The numpy peer of korvante3's Gaussian sums with the empirical width: reads
a listing written by generate_listing.py (korvante3, one degeneracy, default
BORDER, NEXCIT and SHARPEN), vectorises each excitation's line shape over the
whole grid, and prints the seconds that the sums alone take.

usage: numpy_peer.py INPUT_FILE
"""
import re
import sys
import time

import numpy as np


def read_listing(path):
    with open(path) as f:
        lines = f.read().split("\n")
    settings = lines[1]
    counts = [int(c) for c in re.search(r"NSYME = ([\d, ]+?), NPOINTS", settings).group(1).split(",")]
    npoints = int(re.search(r"NPOINTS = (\d+)", settings).group(1))
    energy, osc, rot = [], [], []
    at = 2
    for count in counts:
        at += 7
        for line in lines[at:at + count]:
            fields = line.split()
            energy.append(float(fields[2]))
            osc.append(float(fields[3]))
        at += count + 7
        rot.extend(float(line.split()[1]) for line in lines[at:at + count])
        at += count + 2
    return np.array(energy), np.array(osc), np.array(rot), npoints


def sums(energy, osc, rot, npoints, border=3.0, evtocm=8065.48, wcoef=0.0009298888596834908, sharpen=1.0):
    order = np.argsort(energy, kind="stable")
    energy, osc, rot = energy[order], osc[order], rot[order]
    margin = border * 0.15
    start = energy[0] - margin
    step = abs((margin + energy[-1]) - start) / (npoints - 1)
    grid = np.arange(npoints + 1, dtype=np.float64) * step + start
    eps = np.zeros_like(grid)
    deps = np.zeros_like(grid)
    for e, f, r in zip(energy, osc, rot):
        width = np.sqrt(evtocm * e) * wcoef / sharpen
        c = 1.0 / (2.506628274631083 * width)
        q = 22.97 / e
        d = grid - e
        g = np.exp(-((d * d) / ((width * width) * 2.0))) * c
        deps += (g * r) / q
        eps += (g * f) / 0.0348
    return grid, eps, deps


def main():
    energy, osc, rot, npoints = read_listing(sys.argv[1])
    start = time.perf_counter()
    sums(energy, osc, rot, npoints)
    print("%.4f" % (time.perf_counter() - start))


if __name__ == "__main__":
    main()
