#!/bin/sh
# Makes a throwaway certificate store for trying the library out:
#   DIR/MY/demo-ca.crt      the CA certificate (no key: a trust anchor)
#   DIR/MY/demo-signer.crt  a signing certificate issued by that CA
#   DIR/MY/demo-signer.key  its private key, mode 0600
#   DIR/demo-ca.key         the CA's key, kept outside the store, mode 0600
#   DIR/demo-serial         the signing certificate's serial number
# Prints the signing certificate's serial number (hexadecimal) on stdout.
# A store that already holds the demo signer is left as it is.
# Use it with SEALWORK_HOME=DIR.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 64
fi
dir=$1
store=$dir/MY
umask 077
mkdir -p "$store"

if [ ! -f "$store/demo-signer.crt" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -sha256 \
    -subj "/O=Sealwork Demo/CN=Sealwork Demo CA" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$dir/demo-ca.key" -out "$store/demo-ca.crt" 2>/dev/null
  openssl req -new -newkey rsa:2048 -nodes \
    -subj "/O=Sealwork Demo/CN=Sealwork Demo Signer" \
    -keyout "$store/demo-signer.key" -out "$work/signer.csr" 2>/dev/null
  printf '%s\n' \
    "basicConstraints=critical,CA:FALSE" \
    "keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment" \
    > "$work/signer.ext"
  openssl x509 -req -in "$work/signer.csr" -days 825 -sha256 \
    -CA "$store/demo-ca.crt" -CAkey "$dir/demo-ca.key" -CAcreateserial \
    -CAserial "$work/ca.srl" -extfile "$work/signer.ext" \
    -out "$store/demo-signer.crt" 2>/dev/null
  chmod 600 "$dir/demo-ca.key" "$store/demo-signer.key"
  chmod 644 "$store/demo-ca.crt" "$store/demo-signer.crt"
fi

serial=$(openssl x509 -in "$store/demo-signer.crt" -noout -serial | sed 's/^serial=//')
printf '%s\n' "$serial" > "$dir/demo-serial"
printf '%s\n' "$serial"
