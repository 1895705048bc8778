#!/usr/bin/env bash
# Two scripted game processes and velkoda-server on loopback play each other.
#
#   two_players.sh VELKODA VELKODA_SERVER RUN
#
# RUN names a pair of scripts in this folder, RUN-p1.vks and RUN-p2.vks (and
# RUN-p3.vks, when there is one, for a third phone). In them, @T@ stands for
# the run's temporary folder: the players hand texts (the room code) and
# marks to each other through files there. Extra steps per run:
#   kill   the runner kills player 2's process once @T@/p2-kill-me exists
#   invite player 2 starts once @T@/code exists, from the invitation link
#          (--room http://…/?room=CODE), as a friend who taps it; @CODE@ in
#          its script stands for the code
#   vanish player 2's process, frozen by its mark, is killed once player 1 is done
# and in every run, once the mark exists:
#   @T@/server-kill    the server is killed (no goodbye to anyone)
#   @T@/server-freeze  the server stops answering, its sockets left open
#   @T@/server-thaw    the frozen server goes on
#   @T@/p2-freeze-me   player 2's process stops, its sockets left open (a
#                      phone whose network vanished without a reset)
# E2E_GAME_ARGS adds options to both games (e.g. --window, to watch them);
# SERVER_ARGS adds options to every velkoda-server the runner starts.
# With EMBEDDED=1 no velkoda-server runs: player 1's game starts the built-in
# server (the game's default when nothing answers on its loopback port), and
# player 2 uses it.
# With CLUSTER=1 three velkoda-server processes share their rooms and turns in
# one Redis (started here) behind HAProxy: player 1 reaches the first process
# through one HAProxy port, player 2 the second through another, each
# falling over to the next process when its own is gone; and once
#   @T@/p2-server-kill   the process under player 2 is killed (kill -9), and
#                        @T@/p2-server-killed is made
# Everything is bounded: each player has a time limit, and the server and any
# player still running are stopped when the run ends.
set -euo pipefail
game=$1
server_bin=$2
run=$3
here=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d "${TMPDIR:-/tmp}/velkoda-online.XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [[ -n "${KEEP_E2E:-}" ]]; then echo "kept $T"; else rm -rf "$T"; fi
}
trap cleanup EXIT

read -r -a server_args <<<"${SERVER_ARGS:-}"
# shellcheck source=../../support/loopback.sh
source "$here/../../support/loopback.sh"
port2=""
p2_server_pid=""
if [[ -n "${EMBEDDED:-}" ]]; then
    # A loopback port nobody listens on, for the game's own server.
    port=$(free_port)
    touch "$T/server.log"
elif [[ -n "${CLUSTER:-}" ]]; then
    PATH=$PATH:/usr/sbin
    for program in redis-server haproxy; do
        command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
    done
    redis_port=$(free_port)
    mkdir -p "$T/redis"
    # Durability is the business of other tests: a busy disk should not slow this one.
    redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$T/redis" --save "" --appendonly yes \
        --appendfsync everysec --daemonize no >"$T/redis.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 100); do answers "$redis_port" && break; sleep 0.05; done
    db_ports=()
    db_pids=()
    for n in 1 2 3; do
        mkdir -p "$T/db$n"
        # The first makes the signing secret; the others sign with a copy.
        [[ $n -gt 1 ]] && cp "$T/db1/auth-secret.key" "$T/db$n/"
        "$server_bin" --listen 127.0.0.1:0 --data-dir "$T/db$n" --role all --store "redis://127.0.0.1:$redis_port/0" \
            --sign-ups-per-minute 100000 --max-connections-per-peer 100000 "${server_args[@]}" >"$T/db$n.log" 2>&1 &
        db_pids+=($!)
        pids+=($!)
        db_ports+=("$(server_port "$T/db$n.log")")
        if [[ -z "${db_ports[-1]}" ]]; then
            echo "velkoda-server $n did not start:"; cat "$T/db$n.log"; exit 1
        fi
    done
    port=$(free_port)
    port2=$(free_port)
    # Each player's port has its own order of processes: the first that
    # answers gets the connection (balance first), so the two players sit on
    # different processes and move to the next one when theirs goes.
    cat >"$T/haproxy.cfg" <<CFG
frontend player1
    bind 127.0.0.1:$port
    default_backend first
frontend player2
    bind 127.0.0.1:$port2
    default_backend second
backend first
    balance first
    server db1 127.0.0.1:${db_ports[0]} check inter 1s fall 2 rise 1
    server db2 127.0.0.1:${db_ports[1]} check inter 1s fall 2 rise 1
    server db3 127.0.0.1:${db_ports[2]} check inter 1s fall 2 rise 1
backend second
    balance first
    server db2 127.0.0.1:${db_ports[1]} check inter 1s fall 2 rise 1
    server db3 127.0.0.1:${db_ports[2]} check inter 1s fall 2 rise 1
    server db1 127.0.0.1:${db_ports[0]} check inter 1s fall 2 rise 1
CFG
    haproxy -f "$here/../../support/haproxy-defaults.cfg" -f "$T/haproxy.cfg" -db >"$T/haproxy.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 100); do answers "$port" && answers "$port2" && break; sleep 0.05; done
    p2_server_pid=${db_pids[1]}
else
    # The server on a free loopback port; its first line names the port.
    "$server_bin" --listen 127.0.0.1:0 --data-dir "$T/server" --store memory "${server_args[@]}" >"$T/server.log" 2>&1 &
    pids+=($!)
    port=$(server_port "$T/server.log")
    if [[ -z "${port:-}" ]]; then
        echo "velkoda-server did not start:"; cat "$T/server.log"; exit 1
    fi
fi

# Each player's settings: its port (the same for all but in a cluster).
for n in 1 2 3; do
    p=$port
    [[ $n -eq 2 && -n "$port2" ]] && p=$port2
    cat >"$T/velkoda-p$n.toml" <<TOML
[online]
database_url = "ws://127.0.0.1:$p"
sign_in_url = "http://127.0.0.1:$p"
sign_in_key = "velkoda-local"
game_server_url = "http://127.0.0.1:$p/Velkoda/default.php"
reachability = "online"
TOML
done

code=
player() { # N SEED [OPTION...]: starts the game; its own process id is in $!
    local n=$1 seed=$2
    shift 2
    sed -e "s|@T@|$T|g" -e "s|@CODE@|$code|g" "$here/$run-p$n.vks" >"$T/p$n.vks"
    "$game" --script "$T/p$n.vks" --realtime --data-dir "$T/data$n" --config "$T/velkoda-p$n.toml" \
        --seed "$seed" "$@" ${E2E_GAME_ARGS:-} >"$T/p$n.log" 2>&1 &
}
player 1 11
p1=$!
pids+=($p1)
invited=()
if [[ "$run" == invite ]]; then
    for _ in $(seq 1 300); do
        [[ -s "$T/code" ]] && break
        sleep 0.1
    done
    # The screen groups the code for reading out ("12 3456 7890").
    code=$(tr -d ' ' < "$T/code" 2>/dev/null || true)
    invited=(--room "http://127.0.0.1:$port/?room=$code")
fi
# With the built-in server, player 1's game must be serving before player 2 looks.
if [[ -n "${EMBEDDED:-}" ]]; then sleep 2; fi
player 2 12 "${invited[@]}"
p2=$!
pids+=($p2)
if [[ -e "$here/$run-p3.vks" ]]; then
    player 3 13
    p3=$!
    pids+=($p3)
fi
server_pid=""
[[ -z "${EMBEDDED:-}" && -z "${CLUSTER:-}" ]] && server_pid=${pids[0]}
# The marks that freeze, thaw or kill a process; each acts once. Bounded:
# it ends with the run.
(
    done_marks=""
    for _ in $(seq 1 2000); do
        for mark in server-kill server-freeze server-thaw p2-freeze-me p2-server-kill; do
            [[ -e "$T/$mark" && "$done_marks" != *"<$mark>"* ]] || continue
            done_marks+="<$mark>"
            case $mark in
                server-kill) [[ -n "$server_pid" ]] && kill -KILL "$server_pid" 2>/dev/null || true ;;
                server-freeze) [[ -n "$server_pid" ]] && kill -STOP "$server_pid" 2>/dev/null || true ;;
                server-thaw) [[ -n "$server_pid" ]] && kill -CONT "$server_pid" 2>/dev/null || true ;;
                p2-freeze-me) kill -STOP "$p2" 2>/dev/null || true ;;
                p2-server-kill)
                    [[ -n "$p2_server_pid" ]] && kill -KILL "$p2_server_pid" 2>/dev/null || true
                    touch "$T/p2-server-killed" ;;
            esac
        done
        sleep 0.1
    done
) &
watcher=$!
pids+=($watcher)
# Every script waits with time limits of its own; this is the last resort.
(
    trap 'kill "$s" 2>/dev/null; exit 0' TERM
    sleep 170 &
    s=$!
    wait "$s"
    kill "$p1" "$p2" ${p3:-} 2>/dev/null
) &
pids+=($!)

if [[ "$run" == kill ]]; then
    for _ in $(seq 1 1200); do
        [[ -e "$T/p2-kill-me" ]] && break
        sleep 0.1
    done
    # No goodbye: as if the phone died.
    kill -KILL "$p2" 2>/dev/null || true
fi

status=0
wait "$p1" || status=1
if [[ "$run" == vanish ]]; then kill -KILL "$p2" 2>/dev/null || true; fi
if [[ "$run" != kill && "$run" != vanish ]]; then wait "$p2" || status=1; else wait "$p2" 2>/dev/null || true; fi
if [[ -n "${p3:-}" ]]; then wait "$p3" || status=1; fi
kill -CONT $server_pid "$p2" 2>/dev/null || true # a frozen process can be stopped now
kill "$watcher" 2>/dev/null || true
for n in 1 2 3; do [[ -e "$T/p$n.log" ]] && { echo "== player $n"; cat "$T/p$n.log"; }; done
if [[ $status -ne 0 ]]; then
    for log in "$T"/server.log "$T"/db?.log; do [[ -e "$log" ]] && { echo "== ${log##*/}"; tail -20 "$log"; }; done
    exit 1
fi

# Both phones must have shown the same dice at the same moments.
if [[ -e "$T/p1-dice.txt" ]]; then
    "$here/compare_dice.sh" "$T/p1-dice.txt" "$T/p2-dice.txt"
fi
# The throw asked for out of turn left the dice where they were.
if [[ -e "$T/p1-before.txt" ]]; then
    "$here/compare_dice.sh" "$T/p1-before.txt" "$T/p1-after.txt"
fi
echo "== $run: passed"
