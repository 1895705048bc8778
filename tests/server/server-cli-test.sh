#!/bin/sh
# velkoda-server as a program: --help/--version, a bad config or web root, the
# page at /, and a curl form
# post of an envelope made by the openssl tool whose reply the tool opens;
# SIGTERM ends it with exit code 0.
# Usage: server-cli-test.sh PATH/TO/velkoda-server
set -eu
SERVER=$1
. "$(dirname "$0")/listening-port.sh"
# curl and openssl are the independent client here; without them the test is skipped (77).
for tool in curl openssl; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool not on PATH"; exit 77; }
done
WORK=$(mktemp -d)
trap 'kill "$PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
PID=

"$SERVER" --help | grep -q -- '--listen HOST:PORT'
"$SERVER" --version | grep -q '^velkoda-server '

printf '[game]\nlatest_version = 1.1\n' > "$WORK/bad.toml"
set +e
"$SERVER" --config "$WORK/bad.toml" 2> "$WORK/err"; rc=$?
set -e
[ "$rc" -eq 2 ] || { echo "bad config: exit $rc, want 2"; exit 1; }
grep -q 'latest_version' "$WORK/err" || { echo "bad config message:"; cat "$WORK/err"; exit 1; }

set +e
"$SERVER" --web-root "$WORK/no-such-folder" 2> "$WORK/err"; rc=$?
set -e
[ "$rc" -eq 2 ] || { echo "missing web root: exit $rc, want 2"; exit 1; }
grep -q 'no-such-folder' "$WORK/err" || { echo "missing web root message:"; cat "$WORK/err"; exit 1; }

# A game-only process needs the shared store and the database's signing secret.
printf '[game]\nturn_store = "redis://127.0.0.1:1/0"\n' > "$WORK/shared.toml"
mkdir -p "$WORK/nosecret"
for run in "--role game" "--role game --config $WORK/shared.toml --data-dir $WORK/nosecret" "--role chess"; do
    set +e
    # shellcheck disable=SC2086
    "$SERVER" $run --listen 127.0.0.1:0 > /dev/null 2> "$WORK/err"; rc=$?
    set -e
    [ "$rc" -ne 0 ] || { echo "$run started"; exit 1; }
    grep -Eq 'turn_store|auth-secret.key|--role needs' "$WORK/err" || { echo "$run:"; cat "$WORK/err"; exit 1; }
done

PASSWORD='Q7kLm2pX9vRt4wZb8nHc3dJ'
mkdir -p "$WORK/web"
printf '<!doctype html>the game\n' > "$WORK/web/index.html"
# curl plays an old game here: unsigned requests, let in by the operator setting.
printf '[game]\npassword = "%s"\nlatest_version = "1.3"\nallow_unsigned = true\n' "$PASSWORD" > "$WORK/good.toml"
"$SERVER" --config "$WORK/good.toml" --listen 127.0.0.1:0 --data-dir "$WORK/data" --web-root "$WORK/web" \
    > "$WORK/out" 2> "$WORK/log" &
PID=$!
PORT=$(listening_port "$WORK/out" "$WORK/log") || exit 1
[ -d "$WORK/data" ] || { echo "data dir not created"; exit 1; }

KEY=$(printf %s "$PASSWORD" | openssl dgst -sha256 -r | cut -c1-64)
IV=00000000000000000000000000000000
seal() { printf %s "$1" | openssl enc -aes-256-cbc -K "$KEY" -iv "$IV" -base64 -A; }
open_() { printf %s "$1" | openssl enc -d -aes-256-cbc -K "$KEY" -iv "$IV" -base64 -A; }
ask() {
    curl -sS --max-time 5 --data-urlencode "gsko68gju=$(seal "$1")" "http://127.0.0.1:$PORT/Velkoda/default.php"
}

BODY=$(ask '1:40404040,2:1')
PLAIN=$(open_ "$(echo "$BODY" | cut -d'~' -f2)")
echo "$PLAIN" | grep -Eq '^\{"version":"1\.3","Turn":1,"number":[0-9]{1,2}\},[0-9]{2}:[0-9]{2}-[0-9]{2}$' ||
    { echo "throw reply: $BODY -> $PLAIN"; exit 1; }
BODY=$(ask '1:40404040,2:2,3:1')
PLAIN=$(open_ "$(echo "$BODY" | cut -d'~' -f2)")
echo "$PLAIN" | grep -Eq '^\{"ChangedTurn":2\},' || { echo "turn change reply: $PLAIN"; exit 1; }
BODY=$(ask '1:v4711,2:0')
[ "$(open_ "$(echo "$BODY" | cut -d'~' -f2)")" = "version:1.3" ] || { echo "version reply: $BODY"; exit 1; }
BODY=$(ask '1:40404040,2:1')
case "$BODY" in *'~'*) echo "out-of-turn throw answered: $BODY"; exit 1 ;; esac
curl -sS --max-time 5 "http://127.0.0.1:$PORT/healthz" | grep -q '^ok$'
curl -sS --max-time 5 "http://127.0.0.1:$PORT/?room=12345678" | grep -q '^<!doctype html>the game$' ||
    { echo "the web page was not served"; exit 1; }

kill -TERM "$PID"
set +e
wait "$PID"; rc=$?
set -e
PID=
[ "$rc" -eq 0 ] || { echo "SIGTERM: exit $rc, want 0"; cat "$WORK/log"; exit 1; }
grep -q 'SIGTERM' "$WORK/log"
if grep -q "$PASSWORD" "$WORK/log" "$WORK/out"; then echo "password in the log"; exit 1; fi
echo "ok"
