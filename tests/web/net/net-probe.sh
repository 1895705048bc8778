#!/usr/bin/env bash
# The browser's network backends against velkoda-server on loopback: builds
# the probe page (NetProbe.cpp with the net module's browser sources) with
# emscripten, serves it with velkoda-server --web-root, opens it in headless
# Chromium and waits for the probe's verdict on the console.
#
#   net-probe.sh VELKODA_SERVER SOURCE_DIR WORK_DIR
#
# Skipped (77) without em++ or chromium. Bounded: the browser gets 60 s.
set -euo pipefail
server_bin=$1
src=$2
work=$3
for tool in em++ chromium; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not on PATH"; exit 77; }
done
acorn=$(dpkg -L node-acorn 2>/dev/null | grep '/acorn$' | head -1 || true)
[[ -n "$acorn" ]] && export NODE_PATH=$(dirname "$acorn")

# Boost and nlohmann are header-only: the browser build sees them, and only
# them, of the machine's headers.
mkdir -p "$work/include" "$work/root"
ln -sfn /usr/include/boost "$work/include/boost"
ln -sfn /usr/include/nlohmann "$work/include/nlohmann"
net=$src/src/platform/net
sources=(
    "$net/AuthClient.cpp" "$net/HttpForm.cpp" "$net/OnlineStack.cpp" "$net/PageSite.cpp"
    "$net/RealtimeDatabase.cpp" "$net/SystemReachability.cpp" "$net/Url.cpp" "$net/WsUrl.cpp"
    "$net/detail/DbCore.cpp" "$net/detail/DbCoreInbound.cpp" "$net/detail/DbFrames.cpp" "$net/detail/DbTree.cpp"
    "$net"/browser/*.cpp "$src/tests/web/net/NetProbe.cpp"
)
# Built again only when a source is newer than the last build.
if [[ ! -e "$work/root/probe.wasm" ]] || [[ -n "$(find "${sources[@]}" "$net"/*.h "$net"/detail/*.h -newer "$work/root/probe.wasm" | head -1)" ]]; then
    em++ -std=c++20 -O1 -I"$src/src" -isystem "$work/include" \
        -DBOOST_ASIO_DISABLE_THREADS=1 -DBOOST_ASIO_HAS_STD_INVOKE_RESULT=1 \
        "${sources[@]}" -sFETCH=1 -lwebsocket.js -sALLOW_MEMORY_GROWTH=1 -o "$work/root/probe.js"
fi
cp "$src/tests/web/net/net-probe.html" "$work/root/index.html"

T=$(mktemp -d "${TMPDIR:-/tmp}/velkoda-web.XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT

"$server_bin" --listen 127.0.0.1:0 --web-root "$work/root" --data-dir "$T/data" >"$T/server.out" 2>"$T/server.log" &
pids+=($!)
for _ in $(seq 1 100); do
    port=$(sed -n 's/^velkoda-server listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$T/server.out" | head -1)
    [[ -n "$port" ]] && break
    sleep 0.05
done
[[ -n "${port:-}" ]] || { echo "velkoda-server did not start"; cat "$T/server.log"; exit 1; }

chromium --headless=new --no-sandbox --disable-gpu --no-first-run --user-data-dir="$T/profile" \
    --enable-logging=stderr --v=0 "http://127.0.0.1:$port/" 2>"$T/chrome.log" >/dev/null &
pids+=($!)
verdict=
for _ in $(seq 1 600); do
    verdict=$(grep -o '"PROBE [^"]*"' "$T/chrome.log" | head -1 || true)
    [[ -n "$verdict" ]] && break
    sleep 0.1
done
grep -o '"probe: [^"]*"' "$T/chrome.log" || true
if [[ "$verdict" != '"PROBE PASS"' ]]; then
    echo "probe: ${verdict:-no verdict in 60 s}"
    echo "== browser"; grep -v 'dbus\|Fontconfig' "$T/chrome.log" | tail -30
    echo "== server"; tail -20 "$T/server.log"
    exit 1
fi
echo "probe passed"
