#!/bin/sh
# velkoda-server speaking TLS on its port: a certificate for 127.0.0.1 made
# here by the openssl tool, curl trusting it; plain HTTP on that port gets no
# answer, and a key that does not fit the certificate stops the start.
# Usage: server-tls-test.sh PATH/TO/velkoda-server
set -eu
SERVER=$1
. "$(dirname "$0")/listening-port.sh"
for tool in curl openssl; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool not on PATH"; exit 77; }
done
WORK=$(mktemp -d)
PID=
trap 'if [ -n "$PID" ]; then kill "$PID" 2>/dev/null || true; fi; rm -rf "$WORK"' EXIT

cert() { # cert KEY CERT
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=velkoda-test \
        -addext subjectAltName=IP:127.0.0.1 -keyout "$1" -out "$2" > /dev/null 2>&1
}
cert "$WORK/key.pem" "$WORK/cert.pem"
cert "$WORK/other-key.pem" "$WORK/other-cert.pem"

set +e
"$SERVER" --listen 127.0.0.1:0 --tls-cert "$WORK/cert.pem" 2> "$WORK/err"; rc=$?
[ "$rc" -eq 2 ] || { echo "--tls-cert alone: exit $rc, want 2"; exit 1; }
"$SERVER" --listen 127.0.0.1:0 --tls-cert "$WORK/cert.pem" --tls-key "$WORK/other-key.pem" 2> "$WORK/err"; rc=$?
[ "$rc" -eq 1 ] || { echo "mismatched key: exit $rc, want 1"; exit 1; }
grep -Eq 'does not match|mismatch' "$WORK/err" || { echo "mismatched key message:"; cat "$WORK/err"; exit 1; }
set -e

printf '[server]\ntls_cert = "%s"\ntls_key = "%s"\n' "$WORK/cert.pem" "$WORK/key.pem" > "$WORK/tls.toml"
"$SERVER" --config "$WORK/tls.toml" --listen 127.0.0.1:0 --store memory > "$WORK/out" 2> "$WORK/log" &
PID=$!
PORT=$(listening_port "$WORK/out" "$WORK/log") || exit 1
URL="https://127.0.0.1:$PORT"

curl -sS --max-time 5 --cacert "$WORK/cert.pem" "$URL/healthz" | grep -q '^ok$'
curl -sS --max-time 5 --cacert "$WORK/cert.pem" -H 'content-type: application/json' -d '{"returnSecureToken":true}' \
    "$URL/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k" | grep -q '"idToken"'
# Not trusted without the certificate; no answer in plain HTTP.
if curl -sS --max-time 5 "$URL/healthz" > /dev/null 2>&1; then echo "untrusted certificate accepted"; exit 1; fi
if curl -sS --max-time 5 "http://127.0.0.1:$PORT/healthz" > "$WORK/plain" 2>/dev/null; then
    echo "plain HTTP answered on the TLS port: $(cat "$WORK/plain")"; exit 1
fi
# The server still serves after both.
curl -sS --max-time 5 --cacert "$WORK/cert.pem" "$URL/healthz" | grep -q '^ok$'
curl -sS --max-time 5 --cacert "$WORK/cert.pem" "$URL/metrics" | grep -q 'velkoda_http_refused_total{reason="tls_handshake"} [1-9]'
echo "ok"
