#!/usr/bin/env bash
# Whole-request figures of the built host, each as a ratio to a reference
# program measured in the same run on the same bytes:
#   version  a version request frame            against /bin/true
#   scan     a 20 MiB image via the stand-in     against base64 -w0 of it
#   sign     1, 10 and 50 MiB documents through  against openssl cms -sign
#            the real back-end                   -binary -outform DER
# and the peak resident memory of scan and sign against the size of what they
# carry. Prints one table and exits 0 whatever the figures: benchmarks do not
# fail a build. Usage: bench/requests.sh [build-folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
host="$build/host/sealhost"
standins="$build/tests/standins"
sealwork="$build/backends/libsealwork.so"
runs=${BENCH_RUNS:-20}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A frame: the body's length as four little-endian bytes, then the body.
write_frame() {  # body-file frame-file
  python3 - "$1" "$2" <<'EOF'
import struct, sys
body = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(struct.pack("<I", len(body)) + body)
EOF
}

# Mean wall times in seconds of each command line, one a line, measured by
# one hyperfine run so that the host and its reference share the machine's
# state. No shell stands between hyperfine and the program (-N): the host
# takes its request as a file, or from the frame file a wrapper gives it.
mean_times() {  # command...
  hyperfine -N --style none --warmup 3 --runs "$runs" \
    --export-json "$work/times.json" "$@" >/dev/null
  jq -r '.results[].mean' "$work/times.json"
}

# Peak resident memory in KiB of one run of a program.
peak_kib() {  # program args...
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1 < "${FRAME:-/dev/null}" || true
  tail -n 1 "$work/rss"
}

rows=()
row() {  # figure reference ratio target pass
  rows+=("$1|$2|$3|$4|$5")
}

# Records `value` against `limit` as a ratio row: pass when value <= limit.
compare_row() {  # figure reference value unit-value limit-factor target-text
  local figure=$1 reference=$2 value=$3 base=$4 factor=$5 target=$6
  read -r ratio pass < <(python3 -c "
v, b, f = $value, $base, $factor
r = v / b
print(f'{r:.2f}_({v * 1e3:.1f}_ms_/_{b * 1e3:.1f}_ms)', 'pass' if r <= f else 'FAIL')")
  ratio=${ratio//_/ }
  row "$figure" "$reference" "$ratio" "$target" "$pass"
}

# Peak memory against `times` x size + 16 MiB, as a ratio to that size.
memory_row() {  # figure size-bytes times program args...
  local figure=$1 size=$2 times=$3 kib
  shift 3
  kib=$(peak_kib "$@")
  read -r ratio pass < <(python3 -c "
k, s, t = $kib * 1024, $size, $times
print(f'{k / s:.2f}', 'pass' if k <= t * s + 16 * 2**20 else 'FAIL')")
  row "$figure" "size $((size / 1048576)) MiB" "$ratio ($((kib / 1024)) MiB)" "<= $times x + 16 MiB" "$pass"
}

# version: a request file through the whole host against /bin/true. The
# real back-end is loaded where it has been built; the stand-ins elsewhere.
if [ -f "$sealwork" ]; then
  libraries="$(dirname "$sealwork"):$standins"
  version_with="real back-end"
else
  libraries="$standins"
  version_with="stand-ins (no real back-end built)"
fi
export LD_LIBRARY_PATH="$libraries"
printf '{"command":"version"}' > "$work/version.json"
times=($(mean_times "$host file $work/version.json" /bin/true))
compare_row "version ($version_with)" "/bin/true" "${times[0]}" "${times[1]}" 3 "<= 3"

# scan: the stand-in copies a 20 MiB image into the scan file; the host
# reads, encodes and answers it, its trace going to /dev/null.
image="$work/image.bin"
head -c $((20 << 20)) /dev/urandom > "$image"
printf 'scan.copy=text:%s\n' "$image" > "$work/scan.scenario"
printf '{"command":"scan"}' > "$work/scan.json"
export LD_LIBRARY_PATH="$standins" SEALHOST_STANDIN_SCENARIO="$work/scan.scenario"
export SEALHOST_STANDIN_LOG=/dev/null TMPDIR="$work"
times=($(mean_times "$host file $work/scan.json" "base64 -w0 $image"))
compare_row "scan 20 MiB (stand-in)" "base64 -w0" "${times[0]}" "${times[1]}" 3 "<= 3"
memory_row "scan peak RSS" $((20 << 20)) 4 "$host" file "$work/scan.json"
unset SEALHOST_STANDIN_SCENARIO SEALHOST_STANDIN_LOG

# sign: the real back-end over a demonstration store, against openssl with
# the same signer's key and certificate over the same bytes.
if [ -f "$sealwork" ] && [ -x "$top/scripts/make-demo-store.sh" ]; then
  export SEALWORK_HOME="$work/store"
  serial=$("$top/scripts/make-demo-store.sh" "$SEALWORK_HOME")
  cp "$SEALWORK_HOME/MY/demo-signer.crt" "$work/cert.pem"
  cp "$SEALWORK_HOME/MY/demo-signer.key" "$work/key.pem"
  for mib in 1 10 50; do
    head -c $((mib << 20)) /dev/urandom > "$work/doc$mib"
    {
      printf '{"command":"sign","format":"CMS","type":"detached","data":"'
      base64 -w0 "$work/doc$mib"
      printf '","serialNumber":"%s"}' "$serial"
    } > "$work/sign$mib.json"
    write_frame "$work/sign$mib.json" "$work/sign$mib.frame"
    # The frame on standard input, as a caller sends it: the one shell of
    # the wrapper is on both sides.
    printf '#!/bin/sh\nexec "$@" < "%s"\n' "$work/sign$mib.frame" > "$work/stdin$mib"
    chmod +x "$work/stdin$mib"
    export LD_LIBRARY_PATH="$libraries"
    times=($(mean_times "$work/stdin$mib $host" \
      "$work/stdin$mib openssl cms -sign -binary -outform DER -in $work/doc$mib -signer $work/cert.pem -inkey $work/key.pem -out /dev/null"))
    compare_row "sign $mib MiB" "openssl cms -sign" "${times[0]}" "${times[1]}" 2 "<= 2"
    FRAME="$work/sign$mib.frame" memory_row "sign $mib MiB peak RSS" \
      $(( ($(stat -c %s "$work/doc$mib") + 2) / 3 * 4 )) 6 "$host"
  done
else
  row "sign 1, 10, 50 MiB" "openssl cms -sign" "n/a" "<= 2" "not run: no build/backends/libsealwork.so"
fi

{
  echo "figure|reference|ratio|target|verdict"
  printf '%s\n' "${rows[@]}"
} | column -t -s '|'
exit 0
