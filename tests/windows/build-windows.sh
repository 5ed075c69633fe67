#!/usr/bin/env bash
# Cross-builds the host and the stand-in DLLs for 32- and 64-bit Windows with
# mingw-w64, warnings as errors, and checks that each program and DLL needs no
# DLL but the system's (and the host the two libraries' by their names).
# Usage: tests/windows/build-windows.sh [BUILD_DIR_WIN32 [BUILD_DIR_WIN64]]
# (defaults: build-win32 and build-win64 in the source tree)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
win32=${1:-$top/build-win32}
win64=${2:-$top/build-win64}

# The DLLs `file` imports, lower case, one a line.
imports() {
  "$1-objdump" -p "$2" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort
}

# Fails unless `file` imports exactly the DLLs listed after it.
expect_imports() {
  local triplet=$1 file=$2 got wanted
  shift 2
  got=$(imports "$triplet" "$file")
  wanted=$(printf '%s\n' "$@" | sort)
  if [ "$got" != "$wanted" ]; then
    printf '%s imports:\n%s\nexpected:\n%s\n' "$file" "$got" "$wanted" >&2
    exit 1
  fi
}

build() {
  local arch=$1 dir=$2 triplet=$1-w64-mingw32
  cmake -S "$top" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEALHOST_WERROR=ON
  cmake --build "$dir" -j "$(nproc)"
  expect_imports "$triplet" "$dir/host/sealhost.exe" \
    kernel32.dll msvcrt.dll sealwork.dll libscan.dll
  for dll in sealwork libscan; do
    expect_imports "$triplet" "$dir/tests/standins/$dll.dll" kernel32.dll msvcrt.dll
  done
}

build i686 "$win32"
build x86_64 "$win64"
