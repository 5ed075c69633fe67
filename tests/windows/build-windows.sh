#!/usr/bin/env bash
# Cross-builds the host and the stand-in DLLs for 32- and 64-bit Windows with
# mingw-w64, warnings as errors.
# Usage: tests/windows/build-windows.sh [BUILD_DIR_WIN32 [BUILD_DIR_WIN64]]
# (defaults: build-win32 and build-win64 in the source tree)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
win32=${1:-$top/build-win32}
win64=${2:-$top/build-win64}

build() {
  cmake -S "$top" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$1.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEALHOST_WERROR=ON
  cmake --build "$2" -j "$(nproc)"
}

build i686 "$win32"
build x86_64 "$win64"
