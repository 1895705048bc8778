#!/usr/bin/env bash
# The database under velkoda-load: on one process with the journal, or on N
# processes sharing their rooms in one Redis (started here on a loopback port).
#
#   cluster.sh VELKODA_SERVER VELKODA_LOAD PROCESSES ROOMS SECONDS [THINK_MS]
#
# PROCESSES 0 is the journal store on one process. With Redis, the two
# clients of each room sit on different processes (velkoda-load --ports),
# so every record crosses over; PROXY=1 sends them through HAProxy instead
# (round robin). Also: THREADS (server I/O threads, default 4), FSYNC
# (Redis appendfsync, default always), LOAD_THREADS (driver, default 4).
# Prints velkoda-load's figures, the servers' CPU per acknowledged write and,
# with Redis, the Redis commands per write (INFO commandstats: the scripts'
# own calls included), Redis's CPU and memory.
set -euo pipefail
server=$1 load=$2 processes=$3 rooms=$4 seconds=$5 think=${6:-0}
threads=${THREADS:-4}
support=$(cd "$(dirname "$0")/../../tests/support" && pwd)
# shellcheck source=../../tests/support/loopback.sh
source "$support/loopback.sh"
T=$(mktemp -d "${TMPDIR:-/tmp}/velkoda-cluster-bench.XXXXXX")
pids=()
trap stop_started EXIT
port_of() { # LOG: the port velkoda-server names, or the end of the run
    local p
    p=$(server_port "$1")
    [[ -n "$p" ]] || { echo "velkoda-server did not start:" >&2; cat "$1" >&2; exit 1; }
    echo "$p"
}
cpu_ticks() { # PID...: user + system clock ticks
    local sum=0
    for p in "$@"; do sum=$((sum + $(awk '{print $14 + $15}' "/proc/$p/stat"))); done
    echo "$sum"
}
lifted=(--max-connections-per-peer 1000000 --sign-ups-per-minute 1000000 --quota-rooms 1000000 --threads "$threads")
servers=()
ports=()
if [[ "$processes" -eq 0 ]]; then
    "$server" --listen 127.0.0.1:0 --data-dir "$T/journal" --role database "${lifted[@]}" >"$T/s.log" 2>&1 &
    servers+=($!)
    pids+=($!)
    ports+=("$(port_of "$T/s.log")")
    echo "store                 journal, one process, $threads I/O threads"
else
    mkdir -p "$T/redis"
    # A port another program takes meanwhile (the machine is shared): another one.
    for _ in 1 2 3; do
        redis_port=$(free_port)
        redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$T/redis" --save "" --appendonly yes \
            --appendfsync "${FSYNC:-always}" --daemonize no >"$T/redis.log" 2>&1 &
        redis_pid=$!
        pids+=($!)
        for _ in $(seq 1 200); do
            redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break
            kill -0 "$redis_pid" 2>/dev/null || break
            sleep 0.05
        done
        redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break
    done
    redis-cli -p "$redis_port" ping >/dev/null 2>&1 || { echo "redis-server did not start:" >&2; cat "$T/redis.log" >&2; exit 1; }
    for n in $(seq 1 "$processes"); do
        mkdir -p "$T/db$n"
        [[ $n -gt 1 ]] && cp "$T/db1/auth-secret.key" "$T/db$n/"
        "$server" --listen 127.0.0.1:0 --data-dir "$T/db$n" --role database \
            --store "redis://127.0.0.1:$redis_port/0" "${lifted[@]}" >"$T/db$n.log" 2>&1 &
        servers+=($!)
        pids+=($!)
        ports+=("$(port_of "$T/db$n.log")")
    done
    echo "store                 redis (appendfsync ${FSYNC:-always}), $processes process(es), $threads I/O threads each"
fi
targets=(--ports "$(IFS=,; echo "${ports[*]}")")
if [[ -n "${PROXY:-}" && "$processes" -gt 0 ]]; then
    front=$(free_port)
    {
        printf 'frontend velkoda\n    bind 127.0.0.1:%s\n    default_backend database\n' "$front"
        printf 'backend database\n    balance roundrobin\n'
        for i in "${!ports[@]}"; do printf '    server db%d 127.0.0.1:%s check inter 1s\n' "$i" "${ports[$i]}"; done
    } >"$T/haproxy.cfg"
    haproxy -f "$support/haproxy-defaults.cfg" -f "$T/haproxy.cfg" -db >"$T/haproxy.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 100); do answers "$front" && break; sleep 0.05; done
    targets=(--port "$front")
    echo "through               HAProxy (round robin)"
fi
[[ "$processes" -gt 0 ]] && redis-cli -p "$redis_port" config resetstat >/dev/null
cpu0=$(cpu_ticks "${servers[@]}")
[[ "$processes" -gt 0 ]] && rcpu0=$(redis-cli -p "$redis_port" info cpu | awk -F: '/used_cpu_(sys|user):/ {s += $2} END {print s}')
t0=$(date +%s.%N)
out=$("$load" "${targets[@]}" --rooms "$rooms" --seconds "$seconds" --think-ms "$think" --threads "${LOAD_THREADS:-4}")
t1=$(date +%s.%N)
cpu1=$(cpu_ticks "${servers[@]}")
took=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
echo "$out"
all=$(echo "$out" | awk '/^writes in all/ {print $4}')
hz=$(getconf CLK_TCK)
awk -v a="$cpu0" -v b="$cpu1" -v hz="$hz" -v w="$all" -v t="$took" 'BEGIN {
    printf "server CPU            %.2f cores over the run, %.0f us per acknowledged write\n", (b - a) / hz / t, w ? (b - a) / hz / w * 1e6 : 0 }'
if [[ "$processes" -gt 0 ]]; then
    rcpu1=$(redis-cli -p "$redis_port" info cpu | awk -F: '/used_cpu_(sys|user):/ {s += $2} END {print s}')
    redis-cli -p "$redis_port" info commandstats | tr -d '\r' | awk -F'[:,=]' -v w="$all" '
        /^cmdstat_/ { name = substr($1, 9); calls[name] = $3; total += $3 }
        END {
            printf "redis commands        %.2f per acknowledged write in all; EVALSHA %.2f (round trips), inside the scripts: ", total / w, calls["evalsha"] / w
            n = 0
            for (c in calls) if (c != "evalsha" && calls[c] / w >= 0.05) { printf "%s%s %.2f", (n++ ? ", " : ""), c, calls[c] / w }
            printf "\n" }'
    awk -v a="$rcpu0" -v b="$rcpu1" -v t="$took" 'BEGIN { printf "redis CPU             %.2f cores over the run\n", (b - a) / t }'
    for log in "$T"/db*.log; do
        { grep -E " (warning|error) " "$log" || true; } | head -5 | sed "s|^|${log##*/}: |"
    done
    echo "redis memory          $(redis-cli -p "$redis_port" info memory | tr -d '\r' | awk -F: '/^used_memory_human/ {print $2}') for $rooms rooms"
fi
