#!/usr/bin/env python3
"""Compares the dice dumps of two players, line by line.

Each line: charming=K state=S t=T then six "x,y,z,qx,qy,qz,qw" poses. Both
lines of a pair were taken at the same moment of the presentation (each
player waited until its clip time reached that moment, so they can be a
frame apart): the recording must be the same, mid-flight positions close,
and poses at rest (marked by a state time past 5 s) equal."""
import math
import sys


def read(path):
    rows = []
    for line in open(path):
        words = line.split()
        head = dict(w.split("=", 1) for w in words[:3])
        dice = [tuple(float(v) for v in w.split(",")) for w in words[3:]]
        rows.append((int(head["charming"]), head["state"], float(head["t"]), dice))
    return rows


a, b = read(sys.argv[1]), read(sys.argv[2])
if len(a) != len(b) or not a:
    sys.exit(f"dice dumps differ in length: {len(a)} and {len(b)}")
for i, (ra, rb) in enumerate(zip(a, b)):
    if ra[0] != rb[0] or ra[1] != rb[1]:
        sys.exit(f"line {i + 1}: recording {ra[0]} ({ra[1]}) against {rb[0]} ({rb[1]})")
    at_rest = min(ra[2], rb[2]) > 5.0
    for d, (pa, pb) in enumerate(zip(ra[3], rb[3])):
        dist = math.dist(pa[:3], pb[:3])
        limit = 1e-4 if at_rest else 0.35
        if dist > limit:
            sys.exit(f"line {i + 1}, die {d + 1}: {dist:.4f} m apart at t={ra[2]:.3f}/{rb[2]:.3f}")
        if at_rest and max(abs(x - y) for x, y in zip(pa[3:], pb[3:])) > 1e-4:
            sys.exit(f"line {i + 1}, die {d + 1}: rotations differ at rest")
print(f"dice: {len(a)} moments compared, the same recording on both players")
