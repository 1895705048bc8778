#!/usr/bin/env bash
# Plays window-tour.vks in the game's window and checks its screenshots.
# Usage: run_tour.sh VELKODA TOUR_CHECK OUT_DIR (run under xvfb-run).
set -euo pipefail
game=$1 check=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out" && mkdir -p "$out"
data=$(mktemp -d "${TMPDIR:-/tmp}/velkoda-tour.XXXXXX")
trap 'rm -rf "$data"' EXIT
(cd "$out" && "$game" --script "$here/window-tour.vks" --window --data-dir "$data" --seed 7)
"$check" "$out"
