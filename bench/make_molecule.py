#!/usr/bin/env python3
"""Write a packed synthetic molecule of exactly N atoms for the large-molecule benchmarks.

    make_molecule.py N OUT [--seed S]

The atoms sit on a cubic lattice of spacing 1.9 inside a ball, each moved by
up to 0.25 along every axis in steps of 0.05, so that neighbours overlap or
touch as bonded atoms do (two radii of 1.0 meet at 2.0) and many share a
coordinate exactly: equal depths are common, as in real structures written
to three decimals.  The N lattice points nearest the centre are kept and
listed in lattice order (x, then y, then z), as a structure file lists its
atoms residue by residue: neighbours in the file are mostly neighbours in
space.  The mean of the centres is then moved to the origin, about which
molray scales and turns the molecule.

Elements: hydrogen 40 %, carbon 30 %, oxygen 12 %, nitrogen 8 %, phosphorus
and sulfur 2 % each, and 6 % spread over F, Na, Mg, Cl, Ca, Fe, Zn, Se, Br
and I, which the default element table draws with radius 0 and a standard
table draws.  The same N and seed always give the same bytes.
"""
import argparse
import math
import random
import sys

SPACING, JITTER_STEPS, STEP = 1.9, 5, 0.05
# 100 slots: 94 for the six elements of the default table, the other 6 for one
# of OTHERS, chosen at random.
DRAWN = [1] * 40 + [6] * 30 + [8] * 12 + [7] * 8 + [15] * 2 + [16] * 2
OTHERS = [9, 11, 12, 17, 20, 26, 30, 34, 35, 53]


def lattice_ball(n):
    """The n lattice points (i, j, k) nearest the origin, ties broken by the point itself."""
    reach = int(math.ceil((3 * n / (4 * math.pi)) ** (1 / 3))) + 2
    pts = [(i * i + j * j + k * k, i, j, k)
           for i in range(-reach, reach + 1)
           for j in range(-reach, reach + 1)
           for k in range(-reach, reach + 1)
           if i * i + j * j + k * k <= reach * reach]
    if len(pts) < n:
        sys.exit("internal error: the lattice ball is too small")
    pts.sort()
    chosen = pts[:n]
    chosen.sort(key=lambda p: (p[1], p[2], p[3]))
    return [(i, j, k) for _, i, j, k in chosen]


def element(rng):
    slot = rng.randrange(100)
    return DRAWN[slot] if slot < len(DRAWN) else rng.choice(OTHERS)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("n", type=int)
    ap.add_argument("out")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    if a.n < 1:
        sys.exit("N must be at least 1")
    rng = random.Random(a.seed)
    atoms = []
    for i, j, k in lattice_ball(a.n):
        x, y, z = (SPACING * v + STEP * rng.randint(-JITTER_STEPS, JITTER_STEPS) for v in (i, j, k))
        atoms.append((element(rng), x, y, z))
    mean = [sum(at[d] for at in atoms) / len(atoms) for d in (1, 2, 3)]
    with open(a.out, "w") as f:
        for code, x, y, z in atoms:
            f.write("%d %.3f %.3f %.3f\n" % (code, x - mean[0], y - mean[1], z - mean[2]))


if __name__ == "__main__":
    main()
