#!/usr/bin/env bash
# Sets up (packages, build, 32-bit programs) and runs every test suite: the
# native unit and end-to-end tests; the same against an AddressSanitizer and
# UBSan build; the Windows builds and the end-to-end suite against the 64-bit
# and the 32-bit Windows host under Wine; and each fuzz target for a bounded
# time (FUZZ_SECONDS, default 60). Ends with one line that counts the suites'
# tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
"$top/scripts/setup.sh"
"$top/tests/windows/enable-i386.sh"

# A test that hangs fails after --timeout seconds instead of holding the run.

ctest --test-dir "$top/build" --output-on-failure --timeout 900 -j "$(nproc)" | tee "$logs/native"

cmake -S "$top" -B "$top/build-asan" -DSEALHOST_WERROR=ON -DSEALHOST_SANITIZE=ON >/dev/null
cmake --build "$top/build-asan" -j "$(nproc)"
ctest --test-dir "$top/build-asan" --output-on-failure --timeout 900 -j "$(nproc)" | tee "$logs/asan"

"$top/tests/windows/build-windows.sh" "$top/build-win32" "$top/build-win64"
"$top/tests/windows/run-e2e-under-wine.sh" "$top/build" \
  --win64 "$top/build-win64" --win32 "$top/build-win32" | tee "$logs/wine"

"$top/fuzz/run.sh" "${FUZZ_SECONDS:-60}"

native=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$logs/native")
asan=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$logs/asan")
# The Wine passes report one PASSED line per shard.
wine=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$logs/wine" |
  awk '{ sum += $1 } END { print sum + 0 }')
echo "all suites: $((native + asan + wine)) passed, 0 failed"
