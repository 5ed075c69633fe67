#!/usr/bin/env bash
# Builds the fuzz targets with clang, ASan and UBSan into build-fuzz/ and runs
# each for a bounded time from its seed corpus.
#
# Usage: fuzz/run.sh [seconds per target, default 60] [target...]
# Targets: codec_fuzzer request_fuzzer (both by default).
#
# New inputs that reach new code go to build-fuzz/corpus/<target>/, so the
# committed seeds stay small; crashes go to build-fuzz/findings/. For a long
# run of one target, e.g. an hour over all cores:
#   fuzz/run.sh 3600 request_fuzzer
# or by hand, after one run.sh has built it:
#   build-fuzz/fuzz/request_fuzzer -jobs=8 -workers=8 -max_total_time=3600 \
#     -timeout=30 build-fuzz/corpus/request_fuzzer fuzz/corpus/request
# A crash file replays with: build-fuzz/fuzz/<target> <file>
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(codec_fuzzer request_fuzzer)
build="$top/build-fuzz"

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSEALHOST_SANITIZE=ON -DSEALHOST_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# The fuzzers' own process: a finding aborts it so that libFuzzer keeps the
# input; leaks of the harness itself are findings as well. The shared
# sanitizer runtime (see the top CMakeLists.txt) loads after libFuzzer's
# dependencies, which ASan would otherwise refuse.
export ASAN_OPTIONS=abort_on_error=1:allocator_may_return_null=1:detect_leaks=1:verify_asan_link_order=0
export UBSAN_OPTIONS=abort_on_error=1:print_stacktrace=1

status=0
for target in "${targets[@]}"; do
  seeds="$top/fuzz/corpus/${target%_fuzzer}"
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target for ${seconds}s"
  # A child per input makes the request target slow; its timeout allows a
  # sanitized host a deep or long request.
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds" || status=1
done
exit $status
