#!/usr/bin/env bash
# Sets up (packages, build), makes a demonstration store when there is none,
# signs a sample document through a request frame on standard input, prints
# the response and has `openssl cms -verify` check the signature.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" >/dev/null

export SEALWORK_HOME="$top/build/demo-store"
serial=$("$top/scripts/make-demo-store.sh" "$SEALWORK_HOME")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'A document to sign, made %s.\n' "$(date -u +%FT%TZ)" > "$work/document.txt"
data=$(base64 -w0 < "$work/document.txt")
request="{\"command\":\"sign\",\"format\":\"CMS\",\"type\":\"detached\",\"data\":\"$data\",\"serialNumber\":\"$serial\"}"

# A frame: the body's length as four little-endian bytes, then the body.
frame() {
  local LC_ALL=C
  local n=${#1}
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((n & 255)) $((n >> 8 & 255)) \
    $((n >> 16 & 255)) $((n >> 24 & 255)))"
  printf '%s' "$1"
}

echo "Request:  $request"
status=0
frame "$request" | "$top/build/host/sealhost" > "$work/response" 2> "$work/trace" || status=$?
response=$(tail -c +5 "$work/response")
echo "Response: $response"
echo "Exit status: $status"
[ "$status" -eq 0 ] || { cat "$work/trace" >&2; exit "$status"; }

printf '%s' "$response" | sed 's/^{"out":"\([^"]*\)".*/\1/' | base64 -d > "$work/signature.der"
echo "Checking the signature with openssl cms -verify:"
openssl cms -verify -binary -inform DER -in "$work/signature.der" \
  -content "$work/document.txt" -CAfile "$SEALWORK_HOME/MY/demo-ca.crt" \
  -purpose any -out /dev/null
