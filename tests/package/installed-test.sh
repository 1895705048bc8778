#!/usr/bin/env bash
# The Debian packages as an operator and a player meet them: build them, lint
# them, install them with apt, run the installed game and server, remove them
# and check that only the server's conffile is left. Needs root (it installs
# packages); CI runs it from .ci/run.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/server/listening-port.sh
[ "$(id -u)" -eq 0 ] || { echo "installed-test: needs root (apt-get install)"; exit 2; }

scripts/package
game_deb=$(ls build/package/velkoda_*.deb)
server_deb=$(ls build/package/velkoda-server_*.deb)

echo "== lintian"
# Errors fail the test; warnings are shown (docs/packaging.md says which remain).
lintian --tag-display-limit 0 "$game_deb" "$server_deb" 2>&1 | tee build/package/lintian.txt
if grep -q '^E:' build/package/lintian.txt; then
    echo "installed-test: lintian reports errors"
    exit 1
fi

echo "== install"
apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "./$game_deb" "./$server_deb"
WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
    [ -z "$SERVER_PID" ] || kill "$SERVER_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# Debian keeps games in /usr/games (on a player's PATH, not on root's).
/usr/games/velkoda --version | grep -q '^velkoda ' || { echo "velkoda --version failed"; exit 1; }
/usr/bin/velkoda-server --version | grep -q '^velkoda-server ' || { echo "velkoda-server --version failed"; exit 1; }
systemd-analyze verify /lib/systemd/system/velkoda-server.service

echo "== a first start of the installed game"
# The player's data goes to their XDG data folder; the assets and settings
# come from where the package put them.
HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" SDL_AUDIODRIVER=dummy \
    /usr/games/velkoda --script tests/e2e/first-start.vks 2> "$WORK/game.err" || { cat "$WORK/game.err"; exit 1; }
# The installed game found its settings and its recorded throws.
if [ -s "$WORK/game.err" ]; then
    echo "the installed game complained:"; cat "$WORK/game.err"; exit 1
fi
[ -f "$WORK/home/.local/share/velkoda/DotNet4.dll" ] || { echo "no profile in the XDG data folder"; exit 1; }

echo "== the installed server with its packaged config"
/usr/bin/velkoda-server --config /etc/velkoda/server.toml --listen 127.0.0.1:0 --data-dir "$WORK/state" \
    > "$WORK/out" 2> "$WORK/log" &
SERVER_PID=$!
PORT=$(listening_port "$WORK/out" "$WORK/log") || { echo "the installed server did not start"; exit 1; }
curl -sS --max-time 5 "http://127.0.0.1:$PORT/healthz" | grep -q '^ok$' || { echo "no /healthz"; exit 1; }
kill -TERM "$SERVER_PID"
wait "$SERVER_PID" || { echo "the server did not end cleanly on SIGTERM"; exit 1; }
SERVER_PID=

echo "== remove"
installed_files=$(dpkg -L velkoda velkoda-server | while read -r f; do [ -d "$f" ] || echo "$f"; done)
apt-get -o DPkg::Lock::Timeout=900 remove -y -qq velkoda velkoda-server
left=$(dpkg-query -W -f='${Status} ${Package}\n' velkoda velkoda-server 2>/dev/null | grep -v 'not-installed' || true)
echo "$left" | grep -q 'deinstall ok config-files velkoda-server' ||
    { echo "velkoda-server should keep its conffile until purged: $left"; exit 1; }
for f in $installed_files; do
    [ "$f" = /etc/velkoda/server.toml ] && continue
    [ ! -e "$f" ] && [ ! -L "$f" ] || { echo "left behind after remove: $f"; exit 1; }
done
[ -f /etc/velkoda/server.toml ] || { echo "the conffile went with remove"; exit 1; }
apt-get -o DPkg::Lock::Timeout=900 purge -y -qq velkoda-server
[ ! -e /etc/velkoda/server.toml ] || { echo "the conffile stayed after purge"; exit 1; }
echo "installed-test: passed"
