#!/usr/bin/env bash
# Plays video-window.vks in the game's window and checks its screenshots.
# Usage: run_video_window.sh VELKODA CHECK OUT_DIR (run under xvfb-run).
set -euo pipefail
game=$1 check=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out" && mkdir -p "$out"
data=$(mktemp -d "${TMPDIR:-/tmp}/velkoda-video.XXXXXX")
trap 'rm -rf "$data"' EXIT
(cd "$out" && "$game" --script "$here/video-window.vks" --window --data-dir "$data" --seed 7)
"$check" "$out"
