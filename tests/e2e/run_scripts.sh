#!/usr/bin/env bash
# Runs game scripts one after the other on one fresh app data folder, as one
# player's successive starts of the game. Usage: run_scripts.sh VELKODA SCRIPT...
set -euo pipefail
game=$1
shift
data=$(mktemp -d "${TMPDIR:-/tmp}/velkoda-e2e.XXXXXX")
trap 'rm -rf "$data"' EXIT
for script in "$@"; do
    echo "== $(basename "$script")"
    "$game" --script "$script" --data-dir "$data" --seed 7
done
