# Shell helpers for the runs that start servers on loopback (sourced by the
# e2e runner and the load bench): free ports, the port velkoda-server
# names in its first line, and stopping what was started.

# A loopback port nobody listens on (a moment ago).
free_port() {
    local p
    for _ in $(seq 1 50); do
        p=$((20000 + RANDOM % 40000))
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || break
    done
    echo "$p"
}

# Whether something listens on the loopback port.
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# LOG: the port in velkoda-server's first line, waited for (10 s at most);
# empty when it never came.
server_port() {
    local p=""
    for _ in $(seq 1 200); do
        p=$(sed -n 's/^velkoda-server listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$1" | head -1)
        [[ -n "$p" ]] && break
        sleep 0.05
    done
    echo "$p"
}

# Stops every process in the array pids and removes the run's folder $T.
stop_started() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$T"
}
