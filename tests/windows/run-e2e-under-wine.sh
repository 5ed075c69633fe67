#!/usr/bin/env bash
# Runs the end-to-end suite of a native build against Windows builds of the
# host under Wine, the 64-bit one and then the 32-bit one, in one private Wine
# prefix with one wineserver kept alive for the whole run. Exits nonzero when
# a pass fails.
# Usage: tests/windows/run-e2e-under-wine.sh BUILD_DIR_NATIVE [--win64 BUILD_DIR] [--win32 BUILD_DIR] [gtest arguments]
# The 32-bit build needs 32-bit programs to run (tests/windows/enable-i386.sh).
set -euo pipefail
native=$(cd "$1" && pwd)
shift
win64="" win32=""
while [ $# -ge 2 ]; do
  case "$1" in
    --win64) win64=$(cd "$2" && pwd) ;;
    --win32) win32=$(cd "$2" && pwd) ;;
    *) break ;;
  esac
  shift 2
done
[ -n "$win64$win32" ] ||
  { echo "usage: $0 BUILD_DIR_NATIVE [--win64 BUILD_DIR] [--win32 BUILD_DIR] [gtest arguments]" >&2; exit 2; }
wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver
# The 32-bit Wine under qemu's i386 emulator: Wine maps its shared user data
# at 0x7ffe0000, so the emulated address space must reach past 2 GiB, and
# qemu's start-up time grows with the space it reserves. Without qemu this
# changes nothing.
export QEMU_RESERVED_VA=0x81000000

work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
# Wine keeps its server's socket folder under TMPDIR; the suite's folders go
# there too, and all goes when the run ends.
export TMPDIR="$work"
# Wine's own messages would land in the host's stderr, which the suite
# compares byte for byte. Mono and Gecko are of no use to a console program.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# One prefix for both passes: with 32-bit Wine installed, making it runs
# 32-bit setup programs too, minutes of them under emulation.
wine=$wine64
[ -n "$win64" ] || wine=$wine32
mkdir "$WINEPREFIX"
"$wineserver" -p
# Made before the suite: making the prefix prints notes on stderr.
"$wine" wineboot --init >/dev/null 2>&1
# The prefix's registry sets TEMP and TMP for every process; without them Wine
# takes the suite's WINETEMP and WINETMP, so that each run names its own
# temporary folder.
for key in 'HKCU\Environment' \
           'HKLM\System\CurrentControlSet\Control\Session Manager\Environment'; do
  for name in TEMP TMP; do
    "$wine" reg delete "$key" /v "$name" /f >/dev/null 2>&1 || true
  done
done

# A Russian locale gives Wine the ANSI code page 1251 for the case of a
# Cyrillic temporary folder; made privately when the system has none.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
  mkdir "$work/locale"
  localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" 2>/dev/null ||
    { echo "cannot make the locale ru_RU.UTF-8 (package locales)" >&2; exit 1; }
  export LOCPATH="$work/locale"
fi
cd "$work"

# Every request starts a Windows process, seconds each under emulation, so
# the cases run as one gtest shard per core (WINE_E2E_SHARDS), all on the one
# wineserver; each case has a folder of its own. A shard that has not ended
# after WINE_E2E_MINUTES is killed and fails the pass instead of holding it.
shards=${WINE_E2E_SHARDS:-$(nproc)}
minutes=${WINE_E2E_MINUTES:-45}

# Runs the suite against the host in `build` started by `launcher`; prints
# each shard's report in order and fails when one did.
run_pass() {
  local name=$1 launcher=$2 build=$3 shard status=0 shard_status pids=()
  shift 3
  echo "=== the end-to-end suite against the $name sealhost.exe ($build), $shards shards"
  for ((shard = 0; shard < shards; shard++)); do
    SEALHOST_TARGET=windows SEALHOST_LAUNCHER="$launcher" \
    SEALHOST_BINARY="$build/host/sealhost.exe" \
    SEALHOST_STANDIN_DIR="$build/tests/standins" \
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
      timeout --kill-after=30 "${minutes}m" "$native/tests/e2e/e2e_test" "$@" \
      > "$work/shard-$shard.log" 2>&1 &
    pids+=($!)
  done
  for ((shard = 0; shard < shards; shard++)); do
    shard_status=0
    wait "${pids[$shard]}" || shard_status=$?
    echo "--- shard $((shard + 1)) of $shards, $name"
    cat "$work/shard-$shard.log"
    case "$shard_status" in
      0) ;;
      124|137) echo "shard $((shard + 1)) of the $name pass did not end within $minutes minutes"
               status=1 ;;
      *) status=1 ;;
    esac
  done
  echo "=== the $name pass: $([ "$status" -eq 0 ] && echo passed || echo FAILED)"
  return "$status"
}

status=0
[ -z "$win64" ] || run_pass 64-bit "$wine64" "$win64" "$@" || status=1
[ -z "$win32" ] || run_pass 32-bit "$wine32" "$win32" "$@" || status=1
exit "$status"
