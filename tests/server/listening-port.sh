# Sourced by the shell tests that start velkoda-server with --listen 127.0.0.1:0.
# listening_port OUT LOG: waits up to 5 s for "listening on 127.0.0.1:PORT" in
# the server's standard output OUT and prints PORT; when it never comes, shows
# the server's log LOG on stderr and fails.
listening_port() {
    local out=$1 log=$2 port
    for _ in $(seq 100); do
        grep -q 'listening on' "$out" 2> /dev/null && break
        sleep 0.05
    done
    port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$out")
    [ -n "$port" ] || { echo "server did not start" >&2; cat "$log" >&2; return 1; }
    echo "$port"
}
