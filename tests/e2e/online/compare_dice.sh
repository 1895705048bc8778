#!/usr/bin/env bash
# Compares the dice dumps of two players line by line: compare_dice.sh A B
#
# Each line: charming=K state=S t=T, then six "x,y,z,qx,qy,qz,qw" poses. The
# lines of a pair were taken at the same moment of the presentation (each
# player waited until its clip time reached it, so they may be a frame
# apart): the recording must be the same, positions in flight close (a
# frame of flight is a few centimetres, a slow CI frame more), and
# poses at rest (a time past 5 s) equal.
set -euo pipefail
awk '
function fail(msg) { print msg > "/dev/stderr"; bad = 1; exit 1 }
NR == FNR { a[FNR] = $0; na = FNR; next }
{
    nb = FNR
    if (!(FNR in a)) fail("the second dump has more lines than the first")
    split(a[FNR], x, " ")
    if (x[1] != $1 || x[2] != $2) fail("line " FNR ": " x[1] " " x[2] " against " $1 " " $2)
    ta = substr(x[3], 3) + 0; tb = substr($3, 3) + 0
    rest = (ta > 5.0 && tb > 5.0)
    for (d = 4; d <= 9; d++) {
        split(x[d], p, ","); split($d, q, ",")
        dist = sqrt((p[1] - q[1]) ^ 2 + (p[2] - q[2]) ^ 2 + (p[3] - q[3]) ^ 2)
        if (dist > (rest ? 0.0001 : 0.6))
            fail(sprintf("line %d, die %d: %.4f m apart at t=%.3f/%.3f", FNR, d - 3, dist, ta, tb))
        if (rest)
            for (k = 4; k <= 7; k++)
                if (p[k] - q[k] > 0.0001 || q[k] - p[k] > 0.0001)
                    fail(sprintf("line %d, die %d: rotations differ at rest", FNR, d - 3))
    }
}
END {
    if (bad) exit 1
    if (na == 0 || na != nb) { print "dice dumps differ in length: " na " and " nb > "/dev/stderr"; exit 1 }
    print "dice: " na " moments compared, the same recording on both players"
}' "$1" "$2"
