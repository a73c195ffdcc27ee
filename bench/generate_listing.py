#!/usr/bin/env python3
"""Writes a synthetic excitation listing for korvante3 or korvante-qx.

usage: generate_listing.py {korvante3|korvante-qx} NP NPOINTS OUTDIR [--lorentz] [--sigma S]

Writes OUTDIR/input (the settings group and the listing for standard input)
and, for korvante-qx, OUTDIR/spectrum. Energies carry four decimals, so large
listings hold many equal energies, as averaged spectra over sampled
geometries do.
"""
import argparse
import os
import random


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program", choices=["korvante3", "korvante-qx"])
    ap.add_argument("np", type=int)
    ap.add_argument("npoints", type=int)
    ap.add_argument("outdir")
    ap.add_argument("--lorentz", action="store_true")
    ap.add_argument("--sigma", type=float, default=0.0)
    ap.add_argument("--symmetries", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()

    rng = random.Random(a.seed)
    nsym = max(1, min(a.symmetries, a.np, 100))
    counts = [a.np // nsym] * nsym
    counts[0] += a.np - sum(counts)
    rows = [[(round(rng.uniform(3.0, 9.0), 4), round(rng.uniform(0.0, 0.3), 6), round(rng.uniform(-50.0, 50.0), 4))
             for _ in range(c)] for c in counts]
    os.makedirs(a.outdir, exist_ok=True)
    settings = "NSYME = %s, NPOINTS = %d, SIGMA = %r, LORENTZ = %s" % (
        ", ".join(map(str, counts)), a.npoints, a.sigma, "T" if a.lorentz else "F")

    with open(os.path.join(a.outdir, "input"), "w") as out:
        out.write(" generated listing\n")
        if a.program == "korvante3":
            out.write(" &PLOT %s /\n" % settings)
            for block in rows:
                out.write(" heading\n" * 7)
                out.writelines("%6d %10.6f %9.4f %10.6f %10.6f\n" % (i, e / 27.211386, e, f, f)
                               for i, (e, f, r) in enumerate(block, 1))
                out.write(" heading\n" * 7)
                out.writelines("%6d %10.4f %10.4f %10.4f %10.4f\n" % (i, r, r, r, 0.0)
                               for i, (e, f, r) in enumerate(block, 1))
                out.write(" trailer\n" * 2)
        else:
            out.write("&plot %s /\n" % settings.lower())
            for s, block in enumerate(rows):
                out.write(" heading\n" * (3 if s == 0 else 2))
                out.writelines("%9.4f %10.4f\n" % (e, r) for e, f, r in block)
    if a.program == "korvante-qx":
        with open(os.path.join(a.outdir, "spectrum"), "w") as spectrum:
            for block in rows:
                spectrum.write(" heading\n" * 4)
                spectrum.writelines("%6d %10.6f\n" % (i, f) for i, (e, f, r) in enumerate(block, 1))


if __name__ == "__main__":
    main()
