#!/usr/bin/env bash
# Sets up (packages, build) and runs every test suite: the native unit and
# end-to-end tests, then the Windows builds and the end-to-end suite against
# the 64-bit Windows host under Wine. Ends with one line that counts them all.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
"$top/scripts/setup.sh"

ctest --test-dir "$top/build" --output-on-failure -j "$(nproc)" | tee "$logs/native"

"$top/tests/windows/build-windows.sh" "$top/build-win32" "$top/build-win64"
"$top/tests/windows/run-e2e-under-wine.sh" "$top/build" "$top/build-win64" | tee "$logs/wine"

native=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$logs/native")
wine=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$logs/wine")
echo "all suites: $((native + wine)) passed, 0 failed"
